// The text form of a transform (write, writeBody, read) and its diagnostic
// prints (printTransform, printGraph).
#include "ZebTransform.h"

#include "ZebDownstreamInputWalker.h"
#include "ZebGraphWalker.h"
#include "ZebInputConnectionPoint.h"
#include "ZebOutputConnectionPoint.h"
#include "ZebStreamData.h"
#include "ZebTileContainer.h"

#include "ZebError.h"
#include "ZebRenderedItem.h"
#include "ZebRenderedItemContainer.h"

#include "VxcError.h"

#include <cinttypes>
#include <cstdio>
#include <istream>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr size_t kMaxLabelCharacters = 255;
constexpr size_t kInputsColumnWidth = 25;
constexpr size_t kLabelColumnWidth = 15;
const char* const kArrow = " --->    ";

// Pads to at least eight hex digits, so 0x1a2b prints as 0x00001a2b; a longer address prints in
// full.
std::string hexAddress(const void* p) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%08" PRIxPTR, reinterpret_cast<uintptr_t>(p));
    return text;
}

// Text already as wide as the column is left whole, which moves the rest of its line to the right.
void padTo(std::string& text, size_t width) {
    if (text.size() < width)
        text.append(width - text.size(), ' ');
}

// Skips to and past the next ';', or to the end of the input.
void skipPastSemicolon(std::istream& in) {
    // The largest streamsize means no limit on the characters skipped.
    in.ignore(std::numeric_limits<std::streamsize>::max(), ';');
}

// "<name>=<output>:<owner label>" or "<name>=*" per input, joined by ",".
std::string inputsColumn(const ZebTransform& transform, bool followAliases) {
    std::string column;
    for (int32_t i = 0; i < transform.numInputs(); ++i) {
        const ZebInputConnectionPoint* input = transform.getInputCP(i);
        if (i > 0)
            column += ",";
        column += input->name() + "=";
        if (const ZebOutputConnectionPoint* upstream = input->getUpstreamCP(followAliases))
            column += upstream->name() + ":" + upstream->ownerLabel();
        else
            column += "*";
    }
    return column;
}

// "<name>=(<downstream owner labels>)" per output, joined by ",".
std::string outputsColumn(const ZebTransform& transform, bool followAliases) {
    std::string column;
    for (int32_t i = 0; i < transform.numOutputs(); ++i) {
        ZebOutputConnectionPoint* output = transform.getOutputCP(i);
        if (i > 0)
            column += ",";
        // An output without consumers prints as "name=()".
        column += output->name() + "=(";
        bool first = true;
        for (ZebDownstreamInputWalker walk(output, followAliases); walk.current(); walk.advance()) {
            if (!first)
                column += ",";
            first = false;
            column += walk.current()->ownerLabel();
        }
        column += ")";
    }
    return column;
}

// One line per entry of the output's rendered-item container, if it has one.
void printContainerItems(std::ostream& out, ZebOutputConnectionPoint& output) {
    ZebStreamData* data = output.streamData();
    ZebRenderedItemContainer* container = data ? data->getTileContainer() : nullptr;
    if (!container)
        return;
    for (ZebRenderedItemContainer::Iterator it(*container, nullptr); !it.done(); it.next()) {
        out << std::string(17, ' ');
        if (const ZebRenderedItem* item = it.current())
            item->print(out);
        else
            out << "NULL ";
        out << std::endl;
    }
}

// Writes the line that names the caught error; a stream that fails again
// must not hide the error being reported.
void writeCaughtLine(std::ostream& out, const char* where, const char* text) noexcept {
    try {
        out << "Error caught in ZebTransform::" << where << ": " << text << std::endl;
    } catch (...) {
    }
}

} // namespace

// ---- text form ------------------------------------------------------------

bool ZebTransform::write(const void* context, std::ostream& out, const std::string& name,
                         int32_t mode) {
    // The brace opened here is closed by writeBody, so the two belong together. read skips the
    // name and class in front of the brace.
    out << name << " " << className() << "\n{";
    return writeBody(context, out, mode);
}

bool ZebTransform::writeBody(const void*, std::ostream& out, int32_t) {
    out << "label = \"" << m_label << "\"" << std::endl;
    for (int32_t i = 0; i < numAttributes(); ++i) {
        const ZebAttributePtr attribute = getAttribute(i);
        out << "\t" << attributeName(attribute.get()) << " = ";
        attribute->write(out);
        // The " ;" ends the value for read, which skips past the next semicolon after each
        // attribute.
        out << " ;" << std::endl;
    }
    out << "}" << std::endl;
    return true;
}

// Expects what write produces: a "{", the label, entries of the form "name = value ;" and a "}"
// standing as a word of its own. Values are set as they are read, so when the input ends early or
// an attribute fails, what was read before stays set.
void ZebTransform::read(std::istream& in) {
    for (;;) {
        const int c = in.get();
        if (c == std::char_traits<char>::eof())
            return;
        // A zero byte also ends the search for the start of the body.
        if (c == '{' || c == 0)
            break;
    }
    for (;;) {
        std::string name;
        if (!(in >> name) || name == "}")
            return;
        // A name of several words comes back with single blanks.
        for (;;) {
            in >> std::ws;
            // Words run to the next blank, so the "=" needs one before it, as writeBody writes it.
            // "pixel size = 3" reads "pixel", sees "s", appends "size", sees "=" and stops with
            // "pixel size".
            const int next = in.peek();
            if (next == std::char_traits<char>::eof())
                return;
            if (next == '=')
                break;
            std::string word;
            if (!(in >> word))
                return;
            name += " " + word;
        }

        char mark = 0;
        if (name == "label") {
            in >> mark >> mark; // "=" and the opening quote
            if (!in)
                return; // the input ended: the label stays as it was
            std::string text;
            while (text.size() < kMaxLabelCharacters) {
                // peek leaves the closing quote in the stream for the read after the loop. Input
                // that ends inside the text still sets the label to what was gathered.
                const int c = in.peek();
                if (c == std::char_traits<char>::eof() || c == '"')
                    break;
                text += static_cast<char>(in.get());
            }
            setLabel(text);
            in >> mark; // the closing quote
            // writeBody ends the label without a semicolon, so skipping to one here would swallow
            // the first attribute.
            continue;
        }

        const ZebAttributePtr attribute = getAttribute(name);
        if (!attribute) {
            // A name this transform does not have ends the reading; what
            // follows is consumed up to the closing brace.
            std::string word;
            while (in >> word && word != "}") {
            }
            return;
        }
        in >> mark >> std::ws;
        // Both cases become error 13 with the attribute's name; the toolkit's own text is added
        // when there is one.
        try {
            attribute->read(in);
        } catch (const VxcError& error) {
            ZEB_THROW(13, "Exception on reading attribute " + name + ":" + error.getText());
        } catch (...) {
            ZEB_THROW(13, "Exception on reading attribute " + name);
        }
        // Whatever the attribute left unread before the semicolon is dropped, so the next name
        // starts at the right place.
        skipPastSemicolon(in);
    }
}

// ---- prints ---------------------------------------------------------------

void ZebTransform::printTransform(std::ostream& out, const std::string& prefix, int32_t detail,
                                  bool followAliases) {
    // The error line goes to the stream that was being printed, after whatever part was already
    // written, and then the error goes on to the caller.
    try {
        out << prefix << "Transform " << m_label << "(" << className() << ")";
        // Addresses change from run to run; the fixed text keeps this line the same.
        if (VxcStableOutput)
            out << "-ADDRESS--";
        else
            out << ": " << hexAddress(this);
        out << " [status=" << (m_statusGood ? 1 : 0) << ",upToDate=" << (m_upToDate ? 1 : 0) << "]"
            << std::endl;
        // A held error is shown only with a bad status.
        if (!m_statusGood && m_heldError)
            out << ">>>" << m_heldError->getText() << "<<<" << std::endl;

        out << "    attributes " << numAttributes() << std::endl;
        for (int32_t i = 0; i < numAttributes(); ++i) {
            const ZebAttributePtr attribute = getAttribute(i);
            out << std::string(12, ' ') << attributeName(attribute.get()) << " ";
            attribute->write(out);
            out << " (locked=" << (attribute->locked() ? 1 : 0) << ",time=" << attribute->stamp()
                << ")" << std::endl;
        }

        // The loop prints as many lines as the first number says; the one in brackets is
        // numInputs().
        out << "    input  CPs: num(max)CPs=" << m_inputs.size() << "(" << numInputs()
            << "):" << std::endl;
        for (const VxcSmartPtr<ZebInputConnectionPoint>& input : m_inputs) {
            out << std::string(9, ' ') << input->name() << " " << hexAddress(input.get())
                << " locked=" << (input->locked() ? 1 : 0) << " owner=" << input->ownerLabel()
                << "  --> ";
            if (const ZebOutputConnectionPoint* upstream = input->getUpstreamCP(followAliases))
                out << upstream->ownerLabel() << ":" << upstream->name();
            else
                out << "*";
            out << std::endl;
        }

        out << "    output CPs: " << m_outputs.size() << "(" << numOutputs() << "):" << std::endl;
        const std::string indent(9, ' ');
        for (const VxcSmartPtr<ZebOutputConnectionPoint>& output : m_outputs) {
            out << indent;
            output->print(out, indent);
            out << std::endl;
            // Rendered items are listed from detail 2 on; 0 and 1 print the same.
            if (detail > 1)
                printContainerItems(out, *output);
        }
    } catch (const VxcError& error) {
        writeCaughtLine(out, "printTransform", error.getText());
        // Throwing without an operand passes on the same object, so its type and text are kept.
        throw;
    } catch (...) {
        writeCaughtLine(out, "printTransform", "NOT-VXC");
        ZEB_THROW(14, "Non-Vxc error encountered in printTransform");
    }
}

void ZebTransform::printGraph(std::ostream& out, int32_t detail, bool followAliases) {
    try {
        // The transforms are kept in walking order so that the details can follow after the last
        // graph line.
        std::vector<ZebTransform*> order;
        ZebGraphWalker walk(this, followAliases, true);
        for (; walk.current(); walk.advance()) {
            ZebTransform* transform = walk.current();
            order.push_back(transform);
            // "in=*" has 4 characters and gets 21 blanks to fill 25. The arrow has 9, so the label
            // starts after 34 characters and, if it fits its 15, the outputs after 58.
            std::string line = inputsColumn(*transform, followAliases);
            padTo(line, kInputsColumnWidth);
            std::string labelPart = transform->label();
            padTo(labelPart, kLabelColumnWidth);
            line += kArrow + labelPart + kArrow + outputsColumn(*transform, followAliases);
            out << line << std::endl;
        }
        if (walk.isCyclic())
            out << "GRAPH IS CYCLIC" << std::endl;
        if (detail != 0) {
            // Aliases are followed in the details whatever followAliases says. An error in here is
            // written twice, by printTransform and again below.
            for (ZebTransform* transform : order)
                transform->printTransform(out, "", detail, true);
        }
    } catch (const VxcError& error) {
        writeCaughtLine(out, "printGraph", error.getText());
        throw;
    } catch (...) {
        writeCaughtLine(out, "printGraph", "NOT-VXC");
        ZEB_THROW(14, "Non-Vxc error encountered in printGraph");
    }
}
