#pragma once

// The usual lifetime of an object of the object model: it starts with no references (its
// maker adds the first), AddRef and Release return the new count, and the Release that brings
// the count to 0 deletes the object.
//
// Interfaces: the interfaces the object implements; each derives from IVelmUnknown, whose
// AddRef and Release this class implements once for all of them.
template<class... Interfaces>
class TRefCounted : public Interfaces...
{
public:
    int AddRef() override { return ++m_refCount; }
    int Release() override
    {
        const int count = --m_refCount;
        if (count == 0)
            delete this;
        return count;
    }

protected:
    TRefCounted() = default;
    int RefCount() const { return m_refCount; }

private:
    int m_refCount = 0;
};
