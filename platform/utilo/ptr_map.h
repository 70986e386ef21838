#pragma once

#include <cstddef>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace utilo {

// An ordered map from keys to values that it owns through pointers, so that a value keeps its address for as
// long as it is in the map (insertions and removals of other keys never move it) and values may be of a
// class derived from V.
//
// Iteration yields (key, value) pairs whose second member is a reference to the value itself:
//     for (auto& [id, track] : tracks) track.Rename(...);      // V&
//     for (const auto& [id, track] : constTracks) ...           // const V& through a const map
// The map cannot be copied (it owns its values); it can be moved, which keeps every value's address.
// Not synchronised: guard it like a std::map.
template <class K, class V, class Compare = std::less<K>>
class ptr_map {
    struct Node {
        explicit Node(std::unique_ptr<V> v) : value(std::move(v)) {}
        Node(const Node&) = delete;
        Node& operator=(const Node&) = delete;

        std::unique_ptr<V> value;
        // Views handed out by the iterators; they refer to the key stored in the map node and to *value.
        std::optional<std::pair<const K&, V&>> view;
        std::optional<std::pair<const K&, const V&>> constView;
    };
    using Nodes = std::map<K, Node, Compare>;

    template <bool IsConst>
    class Iterator {
        using Base = std::conditional_t<IsConst, typename Nodes::const_iterator, typename Nodes::iterator>;

    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = std::conditional_t<IsConst, std::pair<const K&, const V&>, std::pair<const K&, V&>>;
        using difference_type = std::ptrdiff_t;
        using reference = std::conditional_t<IsConst, const value_type&, value_type&>;
        using pointer = std::conditional_t<IsConst, const value_type*, value_type*>;

        Iterator() = default;
        explicit Iterator(Base it) : it_(it) {}
        // A mutable iterator converts to a const one.
        template <bool C = IsConst, class = std::enable_if_t<C>>
        Iterator(const Iterator<false>& other) : it_(other.it_) {}

        reference operator*() const {
            if constexpr (IsConst) {
                return *it_->second.constView;
            } else {
                return *it_->second.view;
            }
        }
        pointer operator->() const { return &**this; }
        const K& key() const { return it_->first; }

        Iterator& operator++() { ++it_; return *this; }
        Iterator operator++(int) { Iterator old = *this; ++it_; return old; }
        Iterator& operator--() { --it_; return *this; }
        Iterator operator--(int) { Iterator old = *this; --it_; return old; }

        friend bool operator==(const Iterator& a, const Iterator& b) { return a.it_ == b.it_; }

    private:
        friend class ptr_map;
        friend class Iterator<!IsConst>;
        Base it_{};
    };

public:
    using key_type = K;
    using mapped_type = V;
    using size_type = std::size_t;
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    ptr_map() = default;
    ptr_map(const ptr_map&) = delete;
    ptr_map& operator=(const ptr_map&) = delete;
    ptr_map(ptr_map&&) noexcept = default;
    ptr_map& operator=(ptr_map&&) noexcept = default;
    ~ptr_map() = default;

    // Takes ownership of value unless the key is already present, in which case value is destroyed and the
    // existing entry kept (as std::map::insert). A null value throws std::invalid_argument.
    std::pair<iterator, bool> insert(const K& key, std::unique_ptr<V> value) {
        RequireValue(value);
        auto [it, inserted] = nodes_.try_emplace(key, std::move(value));
        if (inserted) {
            Bind(it);
        }
        return {iterator(it), inserted};
    }

    // Stores value under key, destroying a value already there. A null value throws std::invalid_argument.
    iterator insert_or_assign(const K& key, std::unique_ptr<V> value) {
        RequireValue(value);
        auto it = nodes_.find(key);
        if (it == nodes_.end()) {
            return insert(key, std::move(value)).first;
        }
        it->second.value = std::move(value);
        Bind(it);
        return iterator(it);
    }

    // Builds a V from args unless the key is present (then nothing is built).
    template <class... Args>
    std::pair<iterator, bool> emplace(const K& key, Args&&... args) {
        auto it = nodes_.find(key);
        if (it != nodes_.end()) {
            return {iterator(it), false};
        }
        return insert(key, std::make_unique<V>(std::forward<Args>(args)...));
    }

    // The value under key; a missing key throws std::out_of_range.
    V& at(const K& key) { return *Find(key).value; }
    const V& at(const K& key) const { return *Find(key).value; }

    iterator find(const K& key) { return iterator(nodes_.find(key)); }
    const_iterator find(const K& key) const { return const_iterator(nodes_.find(key)); }
    bool contains(const K& key) const { return nodes_.find(key) != nodes_.end(); }
    size_type count(const K& key) const { return contains(key) ? 1 : 0; }

    // Destroys the value under key; returns how many were removed (0 or 1).
    size_type erase(const K& key) { return nodes_.erase(key); }
    iterator erase(const_iterator pos) { return iterator(nodes_.erase(pos.it_)); }

    // Removes the entry and hands its value to the caller; a missing key gives a null pointer.
    std::unique_ptr<V> release(const K& key) {
        auto it = nodes_.find(key);
        if (it == nodes_.end()) {
            return nullptr;
        }
        std::unique_ptr<V> value = std::move(it->second.value);
        nodes_.erase(it);
        return value;
    }

    void clear() { nodes_.clear(); }
    size_type size() const { return nodes_.size(); }
    bool empty() const { return nodes_.empty(); }

    iterator begin() { return iterator(nodes_.begin()); }
    iterator end() { return iterator(nodes_.end()); }
    const_iterator begin() const { return const_iterator(nodes_.begin()); }
    const_iterator end() const { return const_iterator(nodes_.end()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

private:
    static void RequireValue(const std::unique_ptr<V>& value) {
        if (!value) {
            throw std::invalid_argument("ptr_map cannot hold a null value");
        }
    }

    static void Bind(typename Nodes::iterator it) {
        it->second.view.emplace(it->first, *it->second.value);
        it->second.constView.emplace(it->first, *it->second.value);
    }

    const Node& Find(const K& key) const {
        auto it = nodes_.find(key);
        if (it == nodes_.end()) {
            throw std::out_of_range("invalid ptr_map<K, V> key");
        }
        return it->second;
    }
    Node& Find(const K& key) { return const_cast<Node&>(std::as_const(*this).Find(key)); }

    Nodes nodes_;
};

}  // namespace utilo
