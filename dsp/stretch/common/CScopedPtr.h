#pragma once

/** The owning-pointer interface through which a phase vocoder holds its FFT owner. */
template <typename T>
class CScopedPtrIf
{
public:
    virtual ~CScopedPtrIf() = default;
    /** Owns p from now on; deletes the object owned before unless it is p itself. */
    virtual void reset (T* p) = 0;
};

/** Owns one object and deletes it when destroyed or replaced. */
template <typename T>
class CScopedPtr final : public CScopedPtrIf<T>
{
public:
    CScopedPtr() = default;
    explicit CScopedPtr (T* p) noexcept : owned (p) {}
    ~CScopedPtr() override { delete owned; }

    CScopedPtr (const CScopedPtr&) = delete;
    CScopedPtr& operator= (const CScopedPtr&) = delete;

    void reset (T* p) override
    {
        if (p == owned)
            return;
        delete owned;
        owned = p;
    }

    T* get() const noexcept { return owned; }
    T* operator->() const noexcept { return owned; }
    explicit operator bool() const noexcept { return owned != nullptr; }

private:
    T* owned = nullptr;
};
