#pragma once
// A small multicast delegate for process-wide events (input, health changed, unit destroyed).
// Subscribers are keyed by (object, method) so that the same pair can be removed later, as a
// component does in OnDisable after subscribing in OnEnable. Subscribers run in subscription
// order; adding or removing during a raise is safe (removed ones are skipped, added ones wait
// for the next raise).
#include <cstring>
#include <functional>
#include <vector>

namespace kezo::platform {

template <class... Args>
class Event {
  public:
    using Callback = std::function<void(Args...)>;

    // Subscribes a member function; subscribing the same pair twice adds it twice.
    template <class T>
    void Add(T* object, void (T::*method)(Args...)) {
        entries_.push_back(
            {object, MethodKey(method), [object, method](Args... a) { (object->*method)(a...); }});
    }
    // Subscribes a free callback under an explicit key (any unique pointer).
    void Add(const void* key, Callback callback) { entries_.push_back({key, 0, std::move(callback)}); }

    // Removes the last subscription of this pair (the usual delegate semantics).
    template <class T>
    void Remove(T* object, void (T::*method)(Args...)) {
        RemoveKey(object, MethodKey(method));
    }
    void Remove(const void* key) { RemoveKey(key, 0); }
    // Removes every subscription of an object.
    void RemoveAll(const void* key) {
        for (auto& e : entries_)
            if (e.key == key) e.live = false;
        Compact();
    }
    void Clear() {
        for (auto& e : entries_)
            e.live = false;
        Compact();
    }

    bool HasSubscribers() const {
        for (const auto& e : entries_)
            if (e.live) return true;
        return false;
    }
    int SubscriberCount() const {
        int n = 0;
        for (const auto& e : entries_)
            n += e.live ? 1 : 0;
        return n;
    }

    // Calls every subscriber in subscription order.
    void Raise(Args... args) {
        ++raising_;
        size_t count = entries_.size();
        for (size_t i = 0; i < count; ++i) {
            if (!entries_[i].live) continue;
            Callback cb = entries_[i].callback;  // a subscriber may remove itself while running
            cb(args...);
        }
        --raising_;
        Compact();
    }

  private:
    struct Entry {
        const void* key;
        size_t method;
        Callback callback;
        bool live = true;
    };

    template <class M>
    static size_t MethodKey(M method) {
        size_t key = 0;
        std::memcpy(&key, &method, sizeof(key) < sizeof(method) ? sizeof(key) : sizeof(method));
        return key | 1u;
    }

    void RemoveKey(const void* key, size_t method) {
        for (size_t i = entries_.size(); i-- > 0;) {
            if (entries_[i].live && entries_[i].key == key && entries_[i].method == method) {
                entries_[i].live = false;
                break;
            }
        }
        Compact();
    }

    void Compact() {
        if (raising_ > 0) return;
        std::erase_if(entries_, [](const Entry& e) { return !e.live; });
    }

    std::vector<Entry> entries_;
    int raising_ = 0;
};

}  // namespace kezo::platform
