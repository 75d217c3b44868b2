// Walks the input points connected downstream of a transform's outputs (in
// output order) or of one output. Following aliases, an alias input is not
// produced but entered: its owner is set up first, then the inputs connected
// to the alias's output side are walked.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

class ZebInputConnectionPoint;
class ZebOutputConnectionPoint;
class ZebTransform;

class ZebDownstreamInputWalker {
public:
    ZebDownstreamInputWalker(ZebTransform* transform, bool followAliases);
    ZebDownstreamInputWalker(ZebOutputConnectionPoint* output, bool followAliases);
    ZebDownstreamInputWalker(const ZebDownstreamInputWalker&) = delete;
    ZebDownstreamInputWalker& operator=(const ZebDownstreamInputWalker&) = delete;

    // The input produced; null when done.
    ZebInputConnectionPoint* current() const;
    void advance();
    bool done() const { return m_done; }

private:
    using Level = std::pair<const ZebOutputConnectionPoint*, size_t>; // output, next position

    // Moves to the next input to produce from the position reached.
    void settle();
    // Starts on the transform's output at m_outputIndex, or ends.
    bool enterNextOutput();

    ZebTransform* m_transform;
    int m_outputIndex = 0;
    const ZebOutputConnectionPoint* m_output = nullptr; // the list being walked
    size_t m_position = 0;
    std::vector<Level> m_stack; // alias levels entered
    bool m_done = false;
    bool m_followAliases;
    bool m_singleOutput;
};
