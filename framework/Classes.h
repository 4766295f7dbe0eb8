#pragma once
// Core of the component framework: objects, owner-managed components,
// notification events and the exception hierarchy.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vcl {

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// Base of every error the framework shows to the user; the message is shown
// as it stands, with a full stop added when it has none.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
};

class EOverflow : public Exception {
public:
    using Exception::Exception;
};

class EIniFileException : public Exception {
public:
    using Exception::Exception;
};

// A component is destroyed by its owner, after the owner's own destruction
// handlers have run; owned components go in reverse order of creation.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    bool Destroying() const { return destroying_; }

protected:
    // Frees every owned component now (newest first); used by owners that
    // must release their components before their own members go.
    void DestroyComponents();
    void MarkDestroying();

private:
    void Insert(TComponent* child) { components_.push_back(child); }
    void Remove(TComponent* child);

    TComponent* owner_;
    std::string name_;
    std::vector<TComponent*> components_;
    bool destroying_ = false;
};

}  // namespace vcl
