// A listener on one process setting; the base operations do nothing. The
// settings table owns registered callbacks and deletes them with their entry.
#pragma once

#include <string>

class VxcEnvCallback {
public:
    virtual ~VxcEnvCallback();
    virtual void onGet(const std::u16string& key, const std::u16string& value);
    virtual void onGetNarrow(const std::string& key, const std::string& value);
    virtual void onSet(const std::u16string& key, const std::u16string& value);
    virtual void onSetNarrow(const std::string& key, const std::string& value);
    virtual void onRemove(const std::u16string& key, const std::u16string& value);
    virtual void onRemoveNarrow(const std::string& key, const std::string& value);
};
