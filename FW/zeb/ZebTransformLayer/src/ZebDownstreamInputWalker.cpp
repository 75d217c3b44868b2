/*
 * Visits the inputs connected to one output, or to all outputs of a transform in index order, and
 * can look through alias connection points to the inputs behind them. The state is an output and a
 * position in its connected inputs, plus a stack of the places where aliases were entered.
 * Construction and advance both end in settle, which moves on until current has an input to return
 * or the walk is done.
 */
#include "ZebDownstreamInputWalker.h"

#include "ZebAliasConnectionPoint.h"
#include "ZebInputConnectionPoint.h"
#include "ZebOutputConnectionPoint.h"
#include "ZebTransform.h"

ZebDownstreamInputWalker::ZebDownstreamInputWalker(ZebTransform* transform, bool followAliases)
    : m_transform(transform), m_followAliases(followAliases), m_singleOutput(false) {
    if (!enterNextOutput())
        return;
    settle();
}

ZebDownstreamInputWalker::ZebDownstreamInputWalker(ZebOutputConnectionPoint* output,
                                                   bool followAliases)
    : m_transform(nullptr), m_output(output), m_followAliases(followAliases), m_singleOutput(true) {
    if (!m_output) {
        m_done = true;
        return;
    }
    settle();
}

ZebInputConnectionPoint* ZebDownstreamInputWalker::current() const {
    if (m_done)
        return nullptr;
    return m_output->connectedInputs()[m_position];
}

void ZebDownstreamInputWalker::advance() {
    if (m_done)
        return;
    ++m_position;
    settle();
}

bool ZebDownstreamInputWalker::enterNextOutput() {
    if (m_singleOutput || !m_transform || m_outputIndex >= m_transform->numOutputs()) {
        m_done = true;
        return false;
    }
    // The index moves on as the output is taken, so the next call gets the following output.
    m_output = m_transform->getOutputCP(m_outputIndex++);
    m_position = 0;
    return true;
}

// Skips exhausted outputs and, when aliases are followed, goes down into them. With inputs A,
// alias, B and an alias that feeds C, the walk gives A, C, B: the alias is pushed at position 1,
// and after C the walk resumes at 2.
void ZebDownstreamInputWalker::settle() {
    for (;;) {
        if (m_position >= m_output->connectedInputs().size()) {
            if (!m_stack.empty()) {
                // The alias level is exhausted: go on after the alias.
                m_output = m_stack.back().first;
                m_position = m_stack.back().second + 1;
                m_stack.pop_back();
                continue;
            }
            if (!enterNextOutput())
                return;
            continue;
        }
        ZebInputConnectionPoint* input = m_output->connectedInputs()[m_position];
        auto* aliasOutput = dynamic_cast<ZebOutputConnectionPoint*>(input);
        // When aliases are not followed, the alias itself is returned like any other input.
        if (!m_followAliases || !aliasOutput || !dynamic_cast<ZebAliasConnectionPoint*>(input))
            return;
        // Enter the alias: its owner is set up first, then the inputs behind
        // its output side are walked.
        if (ZebTransform* owner = input->owner())
            owner->isStatusOK();
        m_stack.emplace_back(m_output, m_position);
        m_output = aliasOutput;
        m_position = 0;
    }
}
