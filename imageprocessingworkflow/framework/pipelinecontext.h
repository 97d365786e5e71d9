#ifndef KT7IMGPROCWORKFLOW_PIPELINECONTEXT_H
#define KT7IMGPROCWORKFLOW_PIPELINECONTEXT_H

#include <map>
#include <memory>
#include <typeindex>

namespace KT7ImgProcWorkflow {

// The results a chain of commands hands from one command to the next (the
// captured image, the found cassette, the assay areas, ...), one value per
// state type. Whoever runs commands owns one; the commands reach it only
// from execute, under the camera lock. A state type is any default-
// constructible type; the command that writes it declares it.
class PipelineContext
{
public:
    PipelineContext();
    ~PipelineContext();
    PipelineContext(const PipelineContext&) = delete;
    PipelineContext& operator=(const PipelineContext&) = delete;

    // The value of the state, default-made on first use. The reference stays
    // valid as long as the context: clearing resets values in place.
    template <class State>
    State& state()
    {
        return valueIn<State>(m_states);
    }

    // One state back to its default value.
    template <class State>
    void reset()
    {
        state<State>() = State();
    }

    // Every state back to its default value: a new capture starts a new chain.
    void clear();

    // A value that clear() keeps, for work buffers a command reuses from
    // run to run instead of allocating them afresh.
    template <class Buffer>
    Buffer& workspace()
    {
        return valueIn<Buffer>(m_workspaces);
    }

private:
    struct Slot
    {
        virtual ~Slot() = default;
        virtual void reset() = 0;
    };
    template <class State>
    struct Holder : Slot
    {
        void reset() override { value = State(); }
        State value {};
    };

    using Slots = std::map<std::type_index, std::unique_ptr<Slot>>;

    template <class Value>
    static Value& valueIn(Slots& values)
    {
        std::unique_ptr<Slot>& slot = values[std::type_index(typeid(Value))];
        if (!slot)
            slot = std::make_unique<Holder<Value>>();
        return static_cast<Holder<Value>&>(*slot).value;
    }

    Slots m_states;
    Slots m_workspaces;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_PIPELINECONTEXT_H
