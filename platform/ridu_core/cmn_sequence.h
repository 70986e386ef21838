#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

namespace utilo {
class CoutBuffer;
}

namespace cmn {

// A sequence of fixed-size records of one kind, as the player hands them out (bars and beats, tempos, keys,
// meters). The eight virtual operations, in this order, are the whole polymorphic interface.
//
// Binary form: one byte, the code; the record count as 4 bytes little-endian; the records as raw bytes.
// Text form: the description "<edit name>Sequence(code=0x62, event count = 3)"; the listing at indent level
// k is k tabs and the description, then each record's own text on its own line at k + 1 tabs.
class RIDUSequence {
public:
    RIDUSequence() = default;
    RIDUSequence(const RIDUSequence&) = default;
    RIDUSequence& operator=(const RIDUSequence&) = default;
    RIDUSequence(RIDUSequence&&) = default;
    RIDUSequence& operator=(RIDUSequence&&) = default;

    virtual uint8_t code() const = 0;
    virtual void WriteBinary(std::ostream& out) const = 0;
    virtual size_t size() const = 0;
    virtual void Describe(utilo::CoutBuffer& out) const = 0;
    virtual void Describe(std::ostream& out) const = 0;
    virtual void List(utilo::CoutBuffer& out, unsigned indentLevel) const = 0;
    virtual void List(std::ostream& out, unsigned indentLevel) const = 0;
    virtual ~RIDUSequence();

protected:
    // The edit name of a code as the changelog names it ("Vamp", "BarsBeats"); "Unknown" for a code without one.
    static std::string EditNameForCode(uint8_t code);
    // The description text shared by every sequence.
    static std::string DescriptionText(uint8_t code, size_t count);
    static void WriteHeader(std::ostream& out, uint8_t code, size_t count);
};

// The records of a sequence, in the order they were added. T must be trivially copyable and provide
// `static constexpr uint8_t evt_code` and `void WriteString(std::ostream&) const`.
template <class T>
class SequenceTemplate : public RIDUSequence {
    static_assert(std::is_trivially_copyable_v<T>, "sequence records are written as raw bytes");

public:
    using value_type = T;
    using const_iterator = typename std::vector<T>::const_iterator;

    SequenceTemplate() = default;
    explicit SequenceTemplate(std::vector<T> entries) : entries_(std::move(entries)) {}

    uint8_t code() const override { return T::evt_code; }

    void WriteBinary(std::ostream& out) const override {
        WriteHeader(out, code(), entries_.size());
        if (!entries_.empty()) {
            out.write(reinterpret_cast<const char*>(entries_.data()),
                      static_cast<std::streamsize>(entries_.size() * sizeof(T)));
        }
    }

    size_t size() const override { return entries_.size(); }

    void Describe(utilo::CoutBuffer& out) const override { DescribeTo_(AsStream_(out)); }
    void Describe(std::ostream& out) const override { DescribeTo_(out); }
    void List(utilo::CoutBuffer& out, unsigned indentLevel) const override { ListTo_(AsStream_(out), indentLevel); }
    void List(std::ostream& out, unsigned indentLevel) const override { ListTo_(out, indentLevel); }

    bool empty() const { return entries_.empty(); }
    const T& operator[](size_t i) const { return entries_[i]; }
    // Throws std::out_of_range for i >= size().
    const T& at(size_t i) const { return entries_.at(i); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    const std::vector<T>& entries() const { return entries_; }

protected:
    std::vector<T> entries_;

private:
    static std::ostream& AsStream_(utilo::CoutBuffer& out);

    void DescribeTo_(std::ostream& out) const { out << DescriptionText(code(), entries_.size()); }

    void ListTo_(std::ostream& out, unsigned indentLevel) const {
        out << std::string(indentLevel, '\t') << DescriptionText(code(), entries_.size()) << '\n';
        for (const T& entry : entries_) {
            out << std::string(indentLevel + 1, '\t');
            entry.WriteString(out);
            out << '\n';
        }
    }
};

// utilo::CoutBuffer is a std::ostream; kept out of this header so that it stays light.
std::ostream& CoutBufferStream(utilo::CoutBuffer& out);

template <class T>
std::ostream& SequenceTemplate<T>::AsStream_(utilo::CoutBuffer& out) {
    return CoutBufferStream(out);
}

}  // namespace cmn
