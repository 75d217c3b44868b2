// The mix-in by which sinks and sources carry a file name: a pointer to the
// wide-string attribute that holds it, made and registered by the class that
// mixes it in:
//
//   class MyFileSink : public ZebSink, public ZebFilenameAttribute {
//       MyFileSink() {
//           using Name = ZebSimpleAttribute<std::u16string>;
//           setFilenameAttribute(Name::create("filename", u"", this));
//       }
//       MyFileSink(const MyFileSink& other) : ..., ZebSink(other) {
//           setFilenameAttribute(ZebSimpleAttribute<std::u16string>::find(*this, "filename"));
//       }
//   };
//
// A copy of the mix-in does not share the source's attribute: the copy
// constructor of the mixing class attaches its own clone, as above.
#pragma once

#include "ZebSimpleAttribute.h"

#include <string>

class ZebFilenameAttribute {
public:
    using FilenameAttributePtr = ZebSimpleAttribute<std::u16string>::Ptr;

    virtual ~ZebFilenameAttribute();

    // A copy of the attribute's value; empty without an attribute.
    std::u16string getFilename() const;
    // The value through the runtime's multibyte conversion; when a character
    // has no multibyte form, the one-byte conversion without a default
    // character, which gives the empty string.
    std::string getFilenameNarrow() const;
    // Sets the attribute's value, with its change notification. 4 without an
    // attribute.
    void setFilename(const std::u16string& filename);

    const FilenameAttributePtr& filenameAttribute() const { return m_attribute; }

protected:
    ZebFilenameAttribute() = default;
    // Attaches no attribute: see the class comment.
    ZebFilenameAttribute(const ZebFilenameAttribute&) {}
    ZebFilenameAttribute& operator=(const ZebFilenameAttribute&) = delete;

    void setFilenameAttribute(const FilenameAttributePtr& attribute) { m_attribute = attribute; }

private:
    FilenameAttributePtr m_attribute;
};
