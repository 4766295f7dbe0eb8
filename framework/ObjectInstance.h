#pragma once
// A window procedure bound to one object's method. Each instance has its own
// procedure address, so it can take another procedure's place on a window
// (SetWindowLong) and still reach its object from the call alone.
//
// Thread contract: main thread only. The instance may be freed from inside
// its own method (a window unhooked on WM_DESTROY): the call in progress
// finishes safely.
#include <cstdint>
#include <memory>

#include "framework/Messages.h"

namespace vcl {

class TObjectInstance {
public:
    using Method = void (*)(void* object, TMessage& message);
    TObjectInstance(void* object, Method method);
    ~TObjectInstance();
    TObjectInstance(const TObjectInstance&) = delete;
    TObjectInstance& operator=(const TObjectInstance&) = delete;

    // The procedure's address; 0 where the platform has no windows.
    std::uintptr_t Procedure() const;

    struct Thunk;

private:
    Thunk* thunk_;
};

// Binds `Handler` (a method of T taking a TMessage&) to `object`; freeing the
// result is FreeObjectInstance.
template <auto Handler, class T>
std::unique_ptr<TObjectInstance> MakeObjectInstance(T* object) {
    return std::make_unique<TObjectInstance>(
        object, [](void* self, TMessage& message) { (static_cast<T*>(self)->*Handler)(message); });
}

}  // namespace vcl
