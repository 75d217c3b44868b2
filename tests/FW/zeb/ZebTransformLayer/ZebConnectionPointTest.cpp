// Connection points: the connection rules, connection bookkeeping, status,
// invalidation, alias walks, destruction and the print.
#include "ZebGraphTestSupport.h"

#include "ZebErrorExpect.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace graphtest;

// GoogleTest builds a new fixture object for each TEST_F, so the tests share no transforms or
// links through it and set up their own graphs.
class ZebConnectionPointTest : public GraphTest {};

namespace {

using NodePtr = VxcSmartPtr<Node>;

// The label is the name that the refusal texts quote for a transform, as in: transform labeled
// "B". The points "in" and "out" are quoted the same way, so changing either name here breaks the
// expected texts.
NodePtr makeNode(const char* label) {
    NodePtr node(new Node({"in"}, {"out"}));
    node->setLabel(label);
    return node;
}

// An alias point added to `owner` with the input role (true) or the output
// role (false).
ZebImageAliasCP* addAlias(ZebTransform& owner, const char* name, bool inputRole) {
    ZebImageAliasCP* alias = ZebImageAliasCP::make(name);
    // An alias is an input point and an output point at once, so both overloads of
    // addConnectionPoint would accept it. The cast picks the overload, and with it the role the
    // alias plays for its owner.
    if (inputRole)
        owner.addConnectionPoint(static_cast<ZebInputConnectionPoint*>(alias));
    else
        owner.addConnectionPoint(static_cast<ZebOutputConnectionPoint*>(alias));
    // The pointer is raw, so a test may use it only while the owner that took the point is alive.
    return alias;
}

VxcSmartPtr<Aggregate> makeAggregate(const char* label) {
    VxcSmartPtr<Aggregate> aggregate(new Aggregate);
    aggregate->setLabel(label);
    return aggregate;
}

} // namespace

// Every rule of connect: which pairs of points of which transforms pass, and
// the code and key text of those that fail. A failure leaves both points as
// they were.
TEST_F(ZebConnectionPointTest, ConnectFollowsTheRulesOfRolesOwnersAndAggregates) {
    // One attempt to connect. An accepted link stays in place for the cases after it, so a refused
    // attempt can meet an input that is already connected.
    struct Case {
        const char* name;
        // Gives the input first and the output it shall take its data from second. It runs inside
        // the loop, just before the attempt.
        std::function<std::pair<ZebInputConnectionPoint*, ZebOutputConnectionPoint*>()> make;
        int32_t code; // 0: connects
        // A fragment of the expected message. It is not looked at when code is 0.
        const char* text;
    };
    NodePtr a = makeNode("A");
    NodePtr b = makeNode("B");
    NodePtr inner = makeNode("inner");
    NodePtr innerOther = makeNode("innerOther");
    NodePtr stranger = makeNode("stranger");
    VxcSmartPtr<Aggregate> agg = makeAggregate("agg");
    VxcSmartPtr<Aggregate> otherAgg = makeAggregate("otherAgg");
    // inner and innerOther share agg, stranger sits in otherAgg, and a and b sit in no aggregate.
    // These placements decide which rule a pair meets.
    inner->setContainingAggregateForTesting(agg.get());
    innerOther->setContainingAggregateForTesting(agg.get());
    stranger->setContainingAggregateForTesting(otherAgg.get());
    // The names tell the owner and the role. The role is independent of the side used in an
    // attempt: bOutAlias has the output role on b and still appears below as the input of a pair.
    ZebImageAliasCP* bOutAlias = addAlias(*b, "bOutAlias", false);
    ZebImageAliasCP* aInAlias = addAlias(*a, "aInAlias", true);
    ZebImageAliasCP* bInAlias = addAlias(*b, "bInAlias", true);
    ZebImageAliasCP* aggIn = addAlias(*agg, "aggIn", true);
    ZebImageAliasCP* aggOut = addAlias(*agg, "aggOut", false);
    ZebImageAliasCP* innerOutAlias = addAlias(*inner, "innerOutAlias", false);
    ZebImageAliasCP* innerInAlias = addAlias(*inner, "innerInAlias", true);

    // The order matters. The first case links b.in to a.out, and the later refusals on b.in must
    // leave that link standing. A new accepted case changes the starting state of the cases after
    // it that use the same points.
    const Case cases[] = {
        {"normal", [&] { return std::make_pair(b->in(), a->out()); }, 0, ""},
        {"a1 input point with the output role",
         [&] {
             // Takes the input side of an alias that has the output role on b. The types fit, so
             // the refusal has to come from the role the owner gave the point.
             return std::make_pair<ZebInputConnectionPoint*, ZebOutputConnectionPoint*>(bOutAlias,
                                                                                        a->out());
         },
         62,
         "must be an INPUT of its owner transform.  The connection between the output "
         "connection point \"bOutAlias\" of the transform labeled \"B\" and the connection "
         "point \"out\" of the transform labeled \"A\" has been rejected."},
        {"a2 output point with the input role",
         [&] {
             // The mirror of the case before: aInAlias can act as an output by its type, but it is
             // an input of a.
             return std::make_pair<ZebInputConnectionPoint*, ZebOutputConnectionPoint*>(b->in(),
                                                                                        aInAlias);
         },
         62,
         "must be an OUTPUT of its owner transform.  The connection between the input "
         "connection point \"in\" of the transform labeled \"B\" and the input connection "
         "point \"aInAlias\" of the transform labeled \"A\" has been rejected."},
        {"68 two ordinary points of one transform",
         [&] { return std::make_pair(b->in(), b->out()); }, 68,
         "alias across the inside of an aggregate"},
        {"NULL alias across one transform",
         [&] {
             // The accepted pair within one transform: both points are aliases, and the output
             // alias of b takes what arrives at its input alias. The same attempt with the
             // ordinary points b.in and b.out is refused with 68.
             return std::make_pair<ZebInputConnectionPoint*, ZebOutputConnectionPoint*>(bOutAlias,
                                                                                        bInAlias);
         },
         0, ""},
        {"b1 aggregate output to an inner input",
         [&] {
             // From inside agg, aggOut is a place to deliver data and not a source of it, so an
             // inner input cannot take from it.
             return std::make_pair<ZebInputConnectionPoint*, ZebOutputConnectionPoint*>(inner->in(),
                                                                                        aggOut);
         },
         62, "a connection point of atransform in that aggregate."},
        {"b2 aggregate input to an inner output",
         [&] {
             return std::make_pair<ZebInputConnectionPoint*, ZebOutputConnectionPoint*>(
                 innerOutAlias, aggIn);
         },
         62, "(as happened in this  case)"},
        {"input alias",
         [&] {
             // The legal way into an aggregate: its input feeds an input of a transform inside. In
             // the case before, the same aggIn is refused because the inner point has the output
             // role.
             return std::make_pair<ZebInputConnectionPoint*, ZebOutputConnectionPoint*>(
                 innerOther->in(), aggIn);
         },
         0, ""},
        {"c1 aggregate input to an inner output",
         [&] {
             // Here the aggregate's own point is the receiving one. Its input cannot be fed from
             // the inside; only its output can, as the "output alias" case shows.
             return std::make_pair<ZebInputConnectionPoint*, ZebOutputConnectionPoint*>(
                 aggIn, inner->out());
         },
         62,
         "The connection between the input \"aggIn\" of the aggregate labeled \"agg\" and "
         "the connection point \"out\" of the transform labeled \"inner\" who happens to "
         "reside in the aggregate \"agg\" has been rejected."},
        {"c2 aggregate output to an inner input",
         [&] {
             return std::make_pair<ZebInputConnectionPoint*, ZebOutputConnectionPoint*>(
                 aggOut, innerInAlias);
         },
         62,
         "\"aggOut\" of the aggregate labeled \"agg\" and the input connection point "
         "\"innerInAlias\" of the transform labeled \"inner\""},
        {"output alias",
         [&] {
             // The legal way out of an aggregate: its output takes from the output of a transform
             // inside.
             return std::make_pair<ZebInputConnectionPoint*, ZebOutputConnectionPoint*>(
                 aggOut, innerOther->out());
         },
         0, ""},
        {"61 unrelated aggregates", [&] { return std::make_pair(stranger->in(), inner->out()); },
         61, "because the transforms do not belong to the same transform aggregate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto [input, output] = c.make();
        // The state is read before the attempt because it need not be empty. In the a2 case b.in
        // already hangs on a.out, and the refusal must leave exactly that link and not a null.
        ZebOutputConnectionPoint* before = input->upstream();
        const size_t listed = output->connectedInputs().size();
        if (c.code == 0) {
            input->connect(output);
            EXPECT_EQ(input->upstream(), output);
            // A new input is expected at the end of the output's list. The order in which inputs
            // are disconnected when an output is destroyed builds on this.
            EXPECT_EQ(output->connectedInputs().back(), input);
            continue;
        }
        EXPECT_ZEB_ERROR(input->connect(output), c.code, c.text);
        EXPECT_EQ(input->upstream(), before);
        EXPECT_EQ(output->connectedInputs().size(), listed);
    }
    // Only a normal connection holds the upstream transform.
    EXPECT_EQ(b->in()->upstreamOwner().get(), a.get());
    // Neither link into an inner input nor link within one transform reports a holder. For
    // bOutAlias a hold would mean that b keeps itself alive.
    EXPECT_EQ(innerOther->in()->upstreamOwner().get(), nullptr);
    EXPECT_EQ(bOutAlias->upstreamOwner().get(), nullptr);
    // The output alias does report its upstream transform, unlike the two alias links above. This
    // is why aggOut is among the inputs disconnected at the end.
    EXPECT_EQ(aggOut->upstreamOwner().get(), innerOther.get());
    // The links of this test would keep the transforms alive.
    for (ZebInputConnectionPoint* input :
         {b->in(), innerOther->in(), static_cast<ZebInputConnectionPoint*>(bOutAlias),
          static_cast<ZebInputConnectionPoint*>(aggOut)})
        input->disconnect();
}

// The texts whose exact form callers and logs rely on: the 68 prefix with
// "NULL" in quotes, and the c2 prefix, 845 characters up to the quoted name.
TEST_F(ZebConnectionPointTest, LongRefusalTextsKeepTheirPrefixes) {
    NodePtr b = makeNode("B");
    // The error is caught by hand because positions within the whole message are compared, not
    // just the presence of a fragment.
    try {
        b->in()->connect(b->out());
        FAIL() << "no refusal";
    } catch (const ZebError& error) {
        const std::string message = messageOf(error);
        // With the sentence present, equal positions mean that its first occurrence goes straight
        // on to "NULL" with the quotes.
        EXPECT_EQ(message.find("This is only legal when creating a \"NULL\" alias"),
                  message.find("This is only legal"));
        EXPECT_NE(message.find("connection points \"in\" and \"out\" of the transform labeled "
                               "\"B\" has been rejected."),
                  std::string::npos);
    }
    VxcSmartPtr<Aggregate> agg = makeAggregate("agg");
    NodePtr inner = makeNode("inner");
    inner->setContainingAggregateForTesting(agg.get());
    ZebImageAliasCP* aggOut = addAlias(*agg, "aggOut", false);
    ZebImageAliasCP* innerIn = addAlias(*inner, "innerIn", true);
    try {
        aggOut->connect(innerIn);
        FAIL() << "no refusal";
    } catch (const ZebError& error) {
        const std::string message = messageOf(error);
        // The first quotation mark opens the name aggOut, so its index is the length of the fixed
        // text before it.
        EXPECT_EQ(message.find('"'), 845u) << message;
        // The phrase has 34 characters, and 811 + 34 = 845, so it must end directly at the
        // quotation mark. The search runs backwards from there and finds the nearest occurrence.
        EXPECT_EQ(message.rfind("The connection between the output ", 845), 811u);
    }
}

TEST_F(ZebConnectionPointTest, ConnectRefusesNullUnownedAndIncompatiblePoints) {
    NodePtr a = makeNode("A");
    NodePtr b = makeNode("B");
    // loose and orphan are never added to a transform, which gives one input and one output
    // without an owner.
    VxcSmartPtr<ZebImageInputCP> loose(new ZebImageInputCP("loose"));
    VxcSmartPtr<ZebImageOutputCP> orphan(new ZebImageOutputCP("orphan"));
    VxcSmartPtr<OtherOutput> other(new OtherOutput("other"));
    // This point gets an owner so that the attempt below passes the ownership check and fails on
    // the data type.
    b->addConnectionPoint(static_cast<ZebOutputConnectionPoint*>(other.get()));

    EXPECT_ZEB_ERROR(b->in()->connect(static_cast<ZebOutputConnectionPoint*>(nullptr)), 4,
                     "NULL connection point passed to connect() against \"in\" of transform \"B\"");
    EXPECT_ZEB_ERROR(loose->connect(a->out()), 59,
                     "Cannot change connection information for cp named \"loose\" of transform "
                     "\"NULL\"");
    EXPECT_ZEB_ERROR(b->in()->connect(orphan.get()), 4,
                     "Output connection point named \"orphan\" has no owner transform");
    // The input of a is used because other belongs to b, and two ordinary points of one transform
    // would be refused for that reason instead.
    EXPECT_ZEB_ERROR(a->in()->connect(other.get()), 50,
                     "Input connection point named \"in\" whose data type is "
                     "\"ZebImageStreamData\" is not compatible with output connection point "
                     "\"other\" whose data type is \"graphtest::OtherStreamData\"");
    EXPECT_ZEB_ERROR(b->in()->connect(nullptr, "out"), 4,
                     "NULL transform pointer passed to connect() call along with output "
                     "connection point name \"out\"");
    EXPECT_ZEB_ERROR(b->in()->isCompatible(nullptr), 4, "Null input argument");
    // The form with a transform and a name finds the output by its name and makes the same link as
    // passing a.out itself.
    b->in()->connect(a.get(), "out");
    EXPECT_EQ(b->in()->upstream(), a->out());
    b->in()->disconnect();
}

TEST_F(ZebConnectionPointTest, ReconnectingMovesTheInput) {
    NodePtr a = makeNode("A");
    NodePtr c = makeNode("C");
    NodePtr d = makeNode("D");
    NodePtr b = makeNode("B");
    // d.in goes first so that c.out already has an entry. Only then does back() show that b.in was
    // appended.
    d->in()->connect(c->out());
    b->in()->connect(a->out());
    // No disconnect comes before this. connect itself must take b.in off the list of a.out, or
    // a.out would go on informing an input that no longer belongs to it.
    b->in()->connect(c->out());
    EXPECT_TRUE(a->out()->connectedInputs().empty());
    ASSERT_EQ(c->out()->connectedInputs().size(), 2u);
    EXPECT_EQ(c->out()->connectedInputs().back(), b->in());
    EXPECT_EQ(b->in()->streamData(), c->out()->streamData());
    EXPECT_EQ(b->in()->upstreamOwner().get(), c.get());
    b->in()->disconnect();
    d->in()->disconnect();
}

// While its owner renders an input cannot change its connection; an
// unconnected one may still be "disconnected".
TEST_F(ZebConnectionPointTest, ConnectionsDoNotChangeWhileRendering) {
    NodePtr a = makeNode("A");
    NodePtr b = makeNode("B");
    // From preRender until postRender the owner counts as rendering, and the connections of its
    // inputs are frozen. The two calls have to be paired, or b.in could not be disconnected at the
    // end.
    b->preRender(ZebRenderContextPtr(new ZebRenderContext));
    b->in()->disconnect();
    EXPECT_ZEB_ERROR(b->in()->connect(a->out()), 59, "cp named \"in\" of transform \"B\"");
    b->postRender();
    b->in()->connect(a->out());
    // The second render starts with the link in place, so disconnect now has something to change
    // and is refused with 60. In the first render it had nothing to do and passed.
    b->preRender(ZebRenderContextPtr(new ZebRenderContext));
    EXPECT_ZEB_ERROR(b->in()->disconnect(), 60,
                     "Input connection point named \"in\" or its owner transform was not in a "
                     "state where disconnect() is allowed");
    EXPECT_EQ(b->in()->upstream(), a->out());
    b->postRender();
    b->in()->disconnect();
    EXPECT_EQ(b->in()->upstream(), nullptr);
    EXPECT_EQ(b->in()->streamData(), nullptr);
}

TEST_F(ZebConnectionPointTest, RemoveConnectionTakesOnlyItsOwnInputs) {
    NodePtr a = makeNode("A");
    NodePtr c = makeNode("C");
    NodePtr b = makeNode("B");
    b->in()->connect(a->out());
    // b.in hangs on a.out, so c.out must refuse to release it. The check after it shows that the
    // refusal did not cut the real link.
    EXPECT_ZEB_ERROR(c->out()->removeConnection(b->in()), 63,
                     "input CP in of transform B(graphtest::Node) was passed to "
                     "removeConnection( ) against output CP out of transform C(graphtest::Node), "
                     "but it is not directly connected to this output CP");
    EXPECT_EQ(b->in()->upstream(), a->out());
    EXPECT_ZEB_ERROR(c->out()->removeConnection(nullptr), 4,
                     "NULL pointer passed to removeConnection( ), called for output CP out of "
                     "transform C(graphtest::Node)");
    // The lower-level call checks membership as well, with the same code 63 but its own text.
    EXPECT_ZEB_ERROR(c->out()->disconnectInternal(b->in()), 63,
                     "Output connection point named \"out\" was disconnected from input point "
                     "named \"in\" to which it did not appear to have been connected");
    // Called on the output that really has the input, it clears both ends of the link.
    a->out()->removeConnection(b->in());
    EXPECT_EQ(b->in()->upstream(), nullptr);
}

// An output that goes takes its inputs with it, last connected first, and
// never throws, even for inputs whose own disconnect would refuse (locked,
// or their owner rendering).
TEST_F(ZebConnectionPointTest, DestroyedOutputDisconnectsItsInputsLastFirst) {
    VxcSmartPtr<Aggregate> agg = makeAggregate("agg");
    ZebImageAliasCP* aggIn = addAlias(*agg, "aggIn", true);
    std::vector<std::string> order;
    std::vector<NodePtr> inner;
    for (const char* label : {"first", "second", "third"}) {
        NodePtr node = makeNode(label);
        node->setContainingAggregateForTesting(agg.get());
        // aggIn is the output side here, seen from inside the aggregate. The link is made before
        // the callback is set, so making it adds nothing to order.
        node->in()->connect(aggIn);
        // label is captured by value because the loop variable changes with each round. order is
        // captured by reference and is declared before inner, so it outlives the nodes that write
        // to it.
        node->onInputChanged = [&order, label] { order.push_back(label); };
        inner.push_back(node);
    }
    inner[0]->in()->setLockedForTesting(true);
    inner[1]->preRender(ZebRenderContextPtr(new ZebRenderContext));
    // Drops the test's hold on the aggregate, and aggIn goes with it. The nodes survive because
    // inner holds them, so their ends of the links can be examined. aggIn must not be used after
    // this.
    agg.release();
    EXPECT_EQ(order, (std::vector<std::string>{"third", "second", "first"}));
    for (const NodePtr& node : inner) {
        EXPECT_EQ(node->in()->upstream(), nullptr);
        EXPECT_EQ(node->in()->streamData(), nullptr);
    }
    // Ends the render begun above. It had to stay open during the release to show that a rendering
    // owner does not stop the disconnection.
    inner[1]->postRender();
}

TEST_F(ZebConnectionPointTest, UnconnectedInputReportsNotConnected) {
    NodePtr b = makeNode("B");
    EXPECT_FALSE(b->in()->isStatusOK());
    // The caller supplies the error object and getStatusError fills it in: it starts with code 0
    // and comes back with 67.
    VxcError status("ZEB", 0, "", 0);
    b->in()->getStatusError(status);
    EXPECT_EQ(status.getCode(), 67);
    EXPECT_EQ(messageOf(status), "Input in of transform B(graphtest::Node) is not connected");
}

// Downstream points hear of a change before the output's own data is reset.
TEST_F(ZebConnectionPointTest, InvalidationTellsInputsBeforeOwnData) {
    NodePtr a = makeNode("A");
    NodePtr b = makeNode("B");
    b->in()->connect(a->out());
    ASSERT_TRUE(b->in()->isStatusOK());
    ZebStreamData* data = a->out()->streamData();
    // Starts as true so that the test also fails if the callback never runs.
    bool dataResetWhenTold = true;
    // Reads the state of the upstream data at the very moment b is told. If the data were reset
    // first, b would already see it as out of date.
    b->onInputChanged = [&] { dataResetWhenTold = data->outOfDate(); };
    a->out()->invalidate(true);
    EXPECT_EQ(b->changedInputs.back(), "in");
    EXPECT_FALSE(dataResetWhenTold);
    EXPECT_TRUE(data->outOfDate());
    b->in()->disconnect();
}

TEST_F(ZebConnectionPointTest, UpstreamWalkFollowsAliases) {
    // inner.in -> aggIn -> outerIn -> source.out, agg inside outer.
    VxcSmartPtr<Aggregate> outer = makeAggregate("outer");
    VxcSmartPtr<Aggregate> agg = makeAggregate("agg");
    // Nesting agg in outer makes the link from aggIn to outerIn an input alias one level further
    // up, so the walk has two aliases to pass.
    agg->setContainingAggregateForTesting(outer.get());
    NodePtr source = makeNode("source");
    NodePtr inner = makeNode("inner");
    inner->setContainingAggregateForTesting(agg.get());
    ZebImageAliasCP* aggIn = addAlias(*agg, "aggIn", true);
    ZebImageAliasCP* outerIn = addAlias(*outer, "outerIn", true);
    inner->in()->connect(aggIn);
    // With false the answer is the direct neighbour, alias or not. With true the walk goes through
    // the aliases to a real output and gives null while the chain is still open at its far end.
    EXPECT_EQ(inner->in()->getUpstreamCP(false), aggIn);
    EXPECT_EQ(inner->in()->getUpstreamCP(true), nullptr);
    aggIn->connect(outerIn);
    EXPECT_EQ(inner->in()->getUpstreamCP(true), nullptr);
    outerIn->connect(source->out());
    EXPECT_EQ(inner->in()->getUpstreamCP(true), source->out());
    // The alias passes the data it sees downstream, and takes it back.
    EXPECT_EQ(inner->in()->streamData(), source->out()->streamData());
    // Only the outermost link is cut, two steps away from inner.in, yet the data pointer there
    // must become null too. Otherwise it would still point at data it is no longer connected to.
    outerIn->disconnect();
    EXPECT_EQ(inner->in()->streamData(), nullptr);
    inner->in()->disconnect();
    aggIn->disconnect();
}

// The guard of an output's data operations names the point and, with a bad
// status, says why.
TEST_F(ZebConnectionPointTest, GuardErrorNamesThePointAndTheBadStatus) {
    VxcSmartPtr<Aggregate> agg = makeAggregate("agg");
    ZebImageAliasCP* aggOut = addAlias(*agg, "aggOut", false);
    // The cast selects the output side of the alias. aggOut has no upstream, so it has no stream
    // data and its status is bad, which adds the reason to the text.
    EXPECT_ZEB_ERROR(static_cast<ZebImageOutputCP*>(aggOut)->getCoordSpace(), 4,
                     "Connection point aggOut of type ZebAliasCP<ZebImageInputCP,"
                     "ZebImageOutputCP> cannot complete function getCoordSpace( ), because the "
                     "cp's stream data object pointer is NULL, because the status is bad:\n");
    // With a good status the text ends at the missing stream data.
    NodePtr a = makeNode("A");
    NodePtr b = makeNode("B");
    b->in()->connect(a->out());
    // guardError is called directly and returns the error instead of throwing it, so the text can
    // be read although b.in is properly connected.
    const std::string text = b->in()->guardError("numBands").getText();
    const std::string tail = "Connection point in of type ZebImageInputCP cannot complete function "
                             "numBands( ), because the cp's stream data object pointer is NULL";
    // Keeps the subtraction below from wrapping round: the sizes are unsigned, and a shorter text
    // would give substr a huge start position.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    b->in()->disconnect();
}

TEST_F(ZebConnectionPointTest, PrintShowsPointConnectionsAndStreamData) {
    NodePtr a = makeNode("A");
    NodePtr b = makeNode("B");
    b->in()->connect(a->out());
    std::ostringstream text;
    a->out()->print(text, "");
    const std::string dump = text.str();
    // Searching backwards from position 0 can match only at the very start. Addresses differ from
    // run to run, so just their 0x is compared.
    EXPECT_EQ(dump.rfind("out [addr:0x", 0), 0u) << dump;
    EXPECT_NE(dump.find(" type:ZebImageOutputCP owner:A role:output-cp]\n    downstream "
                        "connections: 0x"),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("(in on B)\n    stream data: \n         addr:        0x"),
              std::string::npos)
        << dump;
    std::ostringstream input;
    // The second argument is put in front of the continuation lines, as the ">" before "stream
    // data" in the expected text shows.
    b->in()->print(input, ">");
    EXPECT_NE(input.str().find("upstream connection: 0x"), std::string::npos) << input.str();
    EXPECT_NE(input.str().find("(out on A)\n>   stream data: "), std::string::npos) << input.str();
    b->in()->disconnect();
}

// A point outlives its transform: it then has no owner, refuses to change
// its connection and tells no one of changes.
TEST_F(ZebConnectionPointTest, PointOfADeadTransformHasNoOwner) {
    NodePtr b = makeNode("B");
    // This second reference keeps the point alive when b lets go of the transform.
    ZebInputConnectionPointPtr held(b->in());
    b.release();
    EXPECT_EQ(held->owner(), nullptr);
    EXPECT_FALSE(held->canChangeConnection());
    // There is no owner to tell, so the call must simply return.
    held->invalidate(true);
    std::ostringstream text;
    held->print(text, "");
    EXPECT_NE(text.str().find("owner:NULL role:unknown]"), std::string::npos) << text.str();

    // An output of a dead transform asks no one to set it up.
    VxcSmartPtr<Source> source(new Source(8, 8, 4));
    ZebImageOutputCPPtr output(source->output);
    source.release();
    EXPECT_EQ(output->owner(), nullptr);
    EXPECT_FALSE(output->isStatusOK());
    // The size of the source can no longer be asked for, so the question ends in an error and does
    // not reach for the transform that is gone.
    EXPECT_VXC_ERROR(output->numBands(), 3, "has a bad status and no owner transform");
}

// An output's status needs stream data to be asked of.
TEST_F(ZebConnectionPointTest, OutputWithoutStreamDataHasNoStatus) {
    // The smallest output that can be instantiated. It never gets stream data, which is the state
    // under test, and its factory methods may return null because the test does not call them.
    class BareOutput : public ZebOutputConnectionPoint {
    public:
        // ZebConnectionPoint is a virtual base, so the most derived class has to construct it. The
        // name given here is the one that counts.
        BareOutput() : ZebConnectionPoint("bare"), ZebOutputConnectionPoint("bare") {}
        const std::type_info& streamDataType() const override { return typeid(void); }
        ZebOutputConnectionPoint* create(const std::string&) const override { return nullptr; }
        ZebOutputConnectionPoint* createAlias(const std::string&) const override { return nullptr; }
    };
    VxcSmartPtr<BareOutput> bare(new BareOutput);
    EXPECT_ZEB_ERROR(bare->isStatusOK(), 3,
                     "ZebOutputConnectionPoint status cannot be deterimed when streamData is NULL");
    VxcError status("ZEB", 0, "", 0);
    EXPECT_ZEB_ERROR(bare->getStatusError(status), 3, "cannot be deterimed");
    // Asking for the status gives code 3, while setting it goes through the guard for data
    // operations and gives code 4 with the guard's text.
    EXPECT_ZEB_ERROR(bare->setStatusOK(true), 4, "Connection point bare of type ");
}

// Whether an input passes metadata is decided where the walk through
// aggregate inputs stops.
TEST_F(ZebConnectionPointTest, PropagatesMetadataFollowsAggregateInputs) {
    VxcSmartPtr<Aggregate> agg = makeAggregate("agg");
    NodePtr source = makeNode("source");
    NodePtr inner = makeNode("inner");
    inner->setContainingAggregateForTesting(agg.get());
    ZebImageAliasCP* aggIn = addAlias(*agg, "aggIn", true);
    EXPECT_FALSE(inner->in()->propagatesMetadata()); // unconnected
    inner->in()->connect(aggIn);
    aggIn->connect(source->out());
    EXPECT_TRUE(inner->in()->propagatesMetadata());
    // The flag of inner.in itself is untouched. Its answer changes because the walk goes on to
    // aggIn, whose flag now says no.
    aggIn->setPropagatesMetadata(false);
    EXPECT_FALSE(inner->in()->propagatesMetadata());
    inner->in()->setPropagatesMetadata(false);
    EXPECT_FALSE(inner->in()->propagatesMetadata());
    inner->in()->disconnect();
    aggIn->disconnect();
}
