// SPDX-License-Identifier: MIT
#pragma once
// A call back into the code that started a scan or an import: any callable that takes the given
// arguments, referred to and not owned, so it must outlive every copy of the callback. An empty
// callback is false.

namespace quotes {

template <typename... Arguments>
class Callback {
public:
    Callback() = default;
    template <typename Function>
    Callback(const Function& function)
        : function_(&function), call_([](const void* function, Arguments... arguments) {
              (*static_cast<const Function*>(function))(arguments...);
          }) {}
    // A temporary would be gone before the first call.
    template <typename Function>
    Callback(const Function&& function) = delete;

    explicit operator bool() const { return call_ != nullptr; }
    void operator()(Arguments... arguments) const { call_(function_, arguments...); }

private:
    const void* function_ = nullptr;
    void (*call_)(const void* function, Arguments... arguments) = nullptr;
};

}  // namespace quotes
