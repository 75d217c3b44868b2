// The alias point: an image input and an image output at once, with one
// name, owner and role. A transform aggregate uses such points to expose the
// points of the transforms inside it; the alias carries downstream whatever
// stream data its input side sees.
#pragma once

#include "ZebAliasConnectionPoint.h"
#include "ZebImageInputCP.h"
#include "ZebImageOutputCP.h"

#include <string>

template <class Input, class Output> class ZebAliasCP;

template <>
class ZebAliasCP<ZebImageInputCP, ZebImageOutputCP> final : public ZebAliasConnectionPoint,
                                                            public ZebImageInputCP,
                                                            public ZebImageOutputCP {
public:
    // A new alias, uncounted (the caller takes the first reference). ZebError
    // 50 when the alias's input class is incompatible with its output class.
    static ZebAliasCP* make(const std::string& name);
    ~ZebAliasCP() override;

    const std::type_info& streamDataType() const override;
    // With an owner and the output role, the owner (the aggregate) is set up
    // first; then the input rule.
    bool isStatusOK() override;
    // Output role: the owner's status error when no image output is directly
    // upstream; otherwise the input rule.
    void getStatusError(VxcError& out) override;
    // Input role: the input rule; output role: the connected inputs only.
    void invalidate(bool reset) override;

    ZebAliasCP* clone() const override;
    ZebAliasCP* create(const std::string& name) const override;
    ZebAliasCP* createAlias(const std::string& name) const override;

    // Sees the data, carries it on its output side, and passes it to every
    // input connected there.
    void setStreamData(ZebStreamData* data) override;
    // Nothing: an alias's status is that of what it carries.
    void setStatusOK(bool good) override;
    // To the stream data it carries, if any.
    void setStatusBad(const VxcError& error) override;
    // Nothing: the data belongs upstream.
    void invalidateStreamData(bool reset) override;
    // With an owner and the output role, the owner is set up first.
    void checkStreamData(const std::string& functionName) override;

private:
    explicit ZebAliasCP(const std::string& name);
    void setUpOwnerOfOutputRole();
};

using ZebImageAliasCP = ZebAliasCP<ZebImageInputCP, ZebImageOutputCP>;
