/*
 * Resets each state slot in place, so workspaces and references handed out earlier stay valid.
 */
#include "imageprocessingworkflow/framework/pipelinecontext.h"

namespace KT7ImgProcWorkflow {

PipelineContext::PipelineContext() = default;

PipelineContext::~PipelineContext() = default;

void PipelineContext::clear()
{
    for (auto& entry : m_states)
        entry.second->reset();
}

} // namespace KT7ImgProcWorkflow
