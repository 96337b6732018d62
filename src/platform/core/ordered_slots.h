#pragma once
// A list that keeps its members in the order they joined, where one leaves in constant time: it
// leaves a hole, and the next read closes the holes in one pass, so a reader never sees one and
// the order it sees never changes. Each member keeps its own slot number (`slot(member)` gives
// it a reference to it), renumbered when the holes close.

#include <cstdint>
#include <vector>

namespace engine {

template <class T, int32_t& (*slot)(T*)>
class OrderedSlots {
  public:
    const std::vector<T*>& items() const {
        if (holes_) Close();
        return items_;
    }
    size_t size() const { return items_.size() - holes_; }
    void PushBack(T* p) {
        slot(p) = static_cast<int32_t>(items_.size());
        items_.push_back(p);
    }
    // Out of the list; false when it was not in it.
    bool Remove(T* p) {
        int32_t& s = slot(p);
        if (s < 0 || static_cast<size_t>(s) >= items_.size() || items_[static_cast<size_t>(s)] != p)
            return false;
        items_[static_cast<size_t>(s)] = nullptr;
        s = -1;
        ++holes_;
        return true;
    }
    // For reordering: the members without holes, renumbered after by Renumber().
    std::vector<T*>& Edit() {
        if (holes_) Close();
        return items_;
    }
    void Renumber() {
        for (size_t i = 0; i < items_.size(); ++i) slot(items_[i]) = static_cast<int32_t>(i);
    }

  private:
    void Close() const {
        size_t out = 0;
        for (size_t i = 0; i < items_.size(); ++i)
            if (T* p = items_[i]) {
                slot(p) = static_cast<int32_t>(out);
                items_[out++] = p;
            }
        items_.resize(out);
        holes_ = 0;
    }
    mutable std::vector<T*> items_;
    mutable size_t holes_ = 0;
};

}  // namespace engine
