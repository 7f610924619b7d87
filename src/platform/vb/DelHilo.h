// Something a routine installs for the thread while it lives (a pause, a
// progress report): the innermost one counts. Each may end in any order (one
// made later may still live): it leaves the thread's chain wherever it
// stands, and the ones around it stay.
//
//     class Pausa : public vb::DelHilo<Pausa> { ... };
//     if (Pausa* p = Pausa::delHilo()) ...
#pragma once

namespace vb {

template <class T>
class DelHilo {
public:
    DelHilo(const DelHilo&) = delete;
    DelHilo& operator=(const DelHilo&) = delete;

    // The innermost one of this thread; null when none lives.
    static T* delHilo() { return cabeza(); }

protected:
    DelHilo() : anterior_(cabeza()) { cabeza() = static_cast<T*>(this); }
    ~DelHilo()
    {
        T** p = &cabeza();
        while (*p && *p != static_cast<T*>(this))
            p = &static_cast<DelHilo*>(*p)->anterior_;
        if (*p)
            *p = anterior_;
    }

private:
    static T*& cabeza()
    {
        thread_local T* c = nullptr;
        return c;
    }

    T* anterior_;
};

} // namespace vb
