// A descriptor closed when its holder goes out of scope, so that a function
// with several ways out cannot leave one open on any of them. Results are
// still codes: the holder only closes.
#pragma once

#include <unistd.h>

class HeldDescriptor {
public:
    explicit HeldDescriptor(int opened)
        : descriptor(opened)
    {
    }
    ~HeldDescriptor()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }
    HeldDescriptor(const HeldDescriptor&) = delete;
    HeldDescriptor& operator=(const HeldDescriptor&) = delete;

    int get() const { return descriptor; }

private:
    int descriptor;
};
