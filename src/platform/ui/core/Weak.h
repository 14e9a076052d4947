#pragma once

#include <memory>

namespace ui {

//! Base of the kit's delegate and data-source interfaces. Views that call a
//! delegate hold it through a Weak<T>: once the delegate is destroyed (a popped
//! screen, a deleted helper, QObject or not) it is simply not called any more,
//! as on the phone. The flag is cleared when the interface part of the object is
//! destroyed, i.e. before the QObject part of a screen goes, so a dying screen
//! is not called back from its own destructor either.
class WeakTarget {
public:
    WeakTarget() = default;
    // A copy is another object: it gets its own flag.
    WeakTarget(const WeakTarget&) {}
    WeakTarget& operator=(const WeakTarget&) { return *this; }
    virtual ~WeakTarget()
    {
        if (alive_)
            *alive_ = false;
    }

    //! Shared flag, true while this object lives (made on first use).
    const std::shared_ptr<bool>& aliveFlag() const
    {
        if (!alive_)
            alive_ = std::make_shared<bool>(true);
        return alive_;
    }

private:
    mutable std::shared_ptr<bool> alive_;
};

//! A non-owning pointer to a WeakTarget-derived interface that reads null once
//! the object is gone. Check it (or take get()) right before each call: a
//! delegate may be destroyed by what the previous call did.
template <typename T>
class Weak {
public:
    Weak() = default;
    Weak(T* target) { reset(target); }
    Weak& operator=(T* target)
    {
        reset(target);
        return *this;
    }
    void reset(T* target = nullptr)
    {
        ptr_ = target;
        alive_ = target ? static_cast<const WeakTarget*>(target)->aliveFlag() : nullptr;
    }
    T* get() const { return alive_ && *alive_ ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    operator T*() const { return get(); }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<bool> alive_;
};

} // namespace ui
