// Windowless platform layer: the binding is kept, but no procedure exists.
#include "framework/ObjectInstance.h"

namespace vcl {

struct TObjectInstance::Thunk {
    void* object;
    Method method;
};

TObjectInstance::TObjectInstance(void* object, Method method) : thunk_(new Thunk{object, method}) {}

TObjectInstance::~TObjectInstance() { delete thunk_; }

std::uintptr_t TObjectInstance::Procedure() const { return 0; }

}  // namespace vcl
