#pragma once

#include <ostream>
#include <sstream>
#include <string>

namespace utilo {

// A text sink: an output stream that keeps what is written to it, exactly as written, until the owner takes
// it (str), prints it (Flush) or discards it (Clear). Being a std::ostream, every operator<< and manipulator
// works, and code that writes to a std::ostream can write to it unchanged.
//
// Not synchronised: one writer thread at a time.
class CoutBuffer : public std::ostream {
public:
    CoutBuffer();
    CoutBuffer(const CoutBuffer&) = delete;
    CoutBuffer& operator=(const CoutBuffer&) = delete;
    ~CoutBuffer() override;

    // The text written since construction or the last Clear/Flush.
    std::string str() const;
    bool IsEmpty() const;
    void Clear();
    // Writes the kept text to out (standard output by default), flushes out, and clears.
    void Flush(std::ostream& out);
    void Flush();

private:
    std::stringbuf buffer_;
};

}  // namespace utilo
