#pragma once

#include <memory>

namespace data
{
/** A member of an owner that starts asynchronous work. The work carries a weak pointer from
    getWeakPtr() and does nothing when it can no longer lock it: the owner, and with it the
    only strong reference, is gone. */
class LifetimeGuardRAII
{
public:
    class LifetimeGuardInternal : public std::enable_shared_from_this<LifetimeGuardInternal>
    {
    };

    LifetimeGuardRAII() : internal (std::make_shared<LifetimeGuardInternal>()) {}
    ~LifetimeGuardRAII() = default;

    LifetimeGuardRAII (const LifetimeGuardRAII&) = delete;
    LifetimeGuardRAII& operator= (const LifetimeGuardRAII&) = delete;

    std::weak_ptr<LifetimeGuardInternal> getWeakPtr() const { return internal->shared_from_this(); }

private:
    std::shared_ptr<LifetimeGuardInternal> internal;
};

/** A guard that its owner holds in a replaceable shared pointer: replacing it with create()
    abandons the work started so far while the owner lives on. */
class LifetimeGuard : public std::enable_shared_from_this<LifetimeGuard>
{
public:
    static std::shared_ptr<LifetimeGuard> create() { return std::make_shared<LifetimeGuard>(); }

    /** Throws std::bad_weak_ptr unless the guard is held by a shared pointer. */
    std::weak_ptr<LifetimeGuard> getWeakPtr() { return shared_from_this(); }
};
} // namespace data
