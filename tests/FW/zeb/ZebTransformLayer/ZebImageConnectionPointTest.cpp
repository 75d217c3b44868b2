// Image connection points and the alias: their stream data, the status
// guard, the input's readers and the alias's carried data.
#include "ZebGraphTestSupport.h"

#include "ZebErrorExpect.h"

#include <gtest/gtest.h>

using namespace graphtest;

class ZebImageConnectionPointTest : public GraphTest {};

TEST_F(ZebImageConnectionPointTest, OnlyAnOutputMakesStreamData) {
    VxcSmartPtr<ZebImageOutputCP> output(new ZebImageOutputCP("out"));
    ASSERT_NE(output->imageStreamData(), nullptr);
    EXPECT_EQ(output->streamData(), output->imageStreamData());
    // A new output has its data and an empty tile container at once, but the data counts as out of
    // date and not good until a setup has run.
    EXPECT_TRUE(output->imageStreamData()->outOfDate());
    EXPECT_FALSE(output->imageStreamData()->status());
    ASSERT_NE(output->getTileContainer(), nullptr);
    EXPECT_EQ(output->getTileContainer()->imageCountForTesting(), 0u);
    EXPECT_EQ(output->getTileContainer()->owner(), output.get());

    VxcSmartPtr<ZebImageInputCP> input(new ZebImageInputCP("in"));
    EXPECT_EQ(input->streamData(), nullptr);
    EXPECT_EQ(input->upstreamImageData(), nullptr);
    // An alias made from an input carries no data while unconnected, yet it already reports the
    // same stream data type as an image output.
    VxcSmartPtr<ZebInputConnectionPoint> alias(input->createAlias("alias"));
    EXPECT_EQ(alias->streamData(), nullptr);
    EXPECT_EQ(alias->streamDataType(), output->streamDataType());
}

// The status guard runs first: a failed setup is thrown, not answered -1.
TEST_F(ZebImageConnectionPointTest, ReadersOfAFailedOutputThrowItsStatus) {
    VxcSmartPtr<Source> source(new Source(8, 8, 4));
    source->failure = "no pixels today";
    // The first read runs the setup. The source throws code 13, but the reader throws 125 with the
    // original message still in its text.
    EXPECT_VXC_ERROR(source->output->numBands(), 125, "no pixels today");
    EXPECT_EQ(source->setups, 1);
    EXPECT_VXC_ERROR(source->output->commonPrecision(), 125, "no pixels today");
    // The second reader throws the stored failure without running the setup again, so the count
    // stays at 1.
    EXPECT_EQ(source->setups, 1);
    // Asking the stream data directly goes past the guard: no exception, just -1 bands and
    // precision kind 9.
    EXPECT_EQ(source->output->imageStreamData()->numBands(), -1);
    EXPECT_EQ(source->output->imageStreamData()->commonPrecision().kind(), 9);
}

TEST_F(ZebImageConnectionPointTest, InputReadersNeedAGoodUpstream) {
    VxcSmartPtr<Node> node(new Node({"in"}, {}));
    node->setLabel("reader");
    auto* input = dynamic_cast<ZebImageInputCP*>(node->in());
    // An unconnected input reports its own name plus the label and class of its transform.
    EXPECT_VXC_ERROR(input->getCoordSpace(), 67,
                     "Input in of transform reader(graphtest::Node) is not connected");
    VxcSmartPtr<Source> source(new Source(8, 6, 4));
    source->failure = "upstream broke";
    input->connect(source->output);
    EXPECT_VXC_ERROR(input->numBands(), 125, "upstream broke");
    source->failure.clear();
    // Clearing the message alone is not enough, since a failed setup is remembered. Invalidating
    // makes the next read run it again, and the input then sees the 8 pixel width and the single
    // band of the source.
    source->invalidate(true);
    EXPECT_EQ(input->numBands(), 1);
    EXPECT_EQ(input->commonPrecision().kind(), 0);
    EXPECT_EQ(input->getCoordSpace()->selectedResolution().x.samples(), 8u);
    EXPECT_EQ(input->getUpstreamImageOutputCP(false), source->output);
    input->disconnect();
}

// An alias sees what its input side is connected to and hands it on.
TEST_F(ZebImageConnectionPointTest, AliasPassesAndClearsTheDataItSees) {
    VxcSmartPtr<Aggregate> agg(new Aggregate);
    VxcSmartPtr<Source> source(new Source(8, 8, 4));
    VxcSmartPtr<Node> inner(new Node({"in"}, {}));
    inner->setContainingAggregateForTesting(agg.get());
    ZebImageAliasCP* aggIn = ZebImageAliasCP::make("aggIn");
    agg->addConnectionPoint(static_cast<ZebInputConnectionPoint*>(aggIn));
    aggIn->connect(source->output);
    inner->in()->connect(aggIn);
    // The inner node is connected to the alias alone, yet it sees the very stream data object of
    // the source.
    EXPECT_EQ(inner->in()->streamData(), source->output->streamData());
    aggIn->disconnect();
    EXPECT_EQ(inner->in()->streamData(), nullptr);
    // Reconnecting the alias is enough to bring the data back; the inner node's own link was never
    // cut.
    aggIn->connect(source->output);
    EXPECT_EQ(inner->in()->streamData(), source->output->streamData());
    inner->in()->disconnect();
    aggIn->disconnect();
}

// An alias's own status settles nothing; a bad one marks what it carries.
TEST_F(ZebImageConnectionPointTest, AliasStatusGoesToTheCarriedData) {
    VxcSmartPtr<Source> source(new Source(8, 8, 4));
    VxcSmartPtr<Node> owner(new Node({}, {}));
    ZebImageAliasCP* alias = ZebImageAliasCP::make("alias");
    owner->addConnectionPoint(static_cast<ZebInputConnectionPoint*>(alias));
    alias->connect(source->output);
    ZebImageStreamData* data = source->output->imageStreamData();
    // Reading the bands runs the source's setup, so the data is good before the alias's status is
    // touched.
    ASSERT_EQ(source->output->numBands(), 1);
    // The data is still good after this call on the alias, whereas setStatusBad below turns the
    // same object bad and leaves the error in it with its code 13 unchanged.
    alias->setStatusOK(false);
    EXPECT_TRUE(data->status());
    alias->setStatusBad(ZebError(13, "carried", "here.cpp", 1));
    EXPECT_FALSE(data->status());
    ASSERT_NE(data->heldError(), nullptr);
    EXPECT_EQ(data->heldError()->getCode(), 13);
    alias->disconnect();
}

TEST_F(ZebImageConnectionPointTest, PresenceGuardNamesTheOperation) {
    ZebImageAliasCP* alias = ZebImageAliasCP::make("alias");
    // Holds the alias by its output side for the length of the test. It is never connected, so it
    // carries no stream data, and asking for tiles throws code 4 with the name of the refused
    // function.
    VxcSmartPtr<ZebImageOutputCP> held(alias);
    EXPECT_ZEB_ERROR(held->getTileContainer(), 4,
                     "cannot complete function getTileContainer( ), because the cp's stream data "
                     "object pointer is NULL");
}
