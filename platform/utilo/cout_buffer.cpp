#include "utilo/cout_buffer.h"

#include <iostream>

namespace utilo {

CoutBuffer::CoutBuffer() : std::ostream(nullptr) { rdbuf(&buffer_); }

CoutBuffer::~CoutBuffer() = default;

std::string CoutBuffer::str() const { return buffer_.str(); }

bool CoutBuffer::IsEmpty() const { return buffer_.view().empty(); }

void CoutBuffer::Clear() {
    buffer_.str(std::string());
    clear();  // also forget a failed state, so the next write lands
}

void CoutBuffer::Flush(std::ostream& out) {
    out << buffer_.view();
    out.flush();
    Clear();
}

void CoutBuffer::Flush() { Flush(std::cout); }

}  // namespace utilo
