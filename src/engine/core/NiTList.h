// Engine linked lists: NiTRefList, a singly linked list of counted or plain
// pointers whose first node lives inside its owner, and NiTPointerList, a
// doubly linked pointer list whose nodes are recycled through one free list.
#pragma once

#include "foundation/VoskMem.h"

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

// Opaque position of a list walk; null when the walk is over.
using NiTListIterator = void*;

// T is a counted pointer (NiPointer<X>: the list holds a reference to each
// item) or a plain pointer (X*: the list owns nothing).
template <class T>
class NiTRefList {
public:
    NiTRefList() : m_kHead{T(), nullptr} {}
    ~NiTRefList() { RemoveAll(); }
    NiTRefList(const NiTRefList&) = delete;
    NiTRefList& operator=(const NiTRefList&) = delete;

    // Puts a non-null item in front; the former first item moves into a node
    // right behind the inline place.
    void AddHead(const T& item);
    // Removes the first node holding the item; null items, an empty list and
    // items not in the list change nothing.
    void Remove(const T& item);
    bool Contains(const T& item) const;
    // Number of non-null items.
    unsigned int GetCount() const;
    bool IsEmpty() const { return m_kHead.m_item == nullptr && !m_kHead.m_pkNext; }
    // Frees every node and drops every item, the inline one included.
    void RemoveAll();
    // The first item (null for an empty list).
    T GetHead() const { return m_kHead.m_item; }

    // Walk from the first item on.
    NiTListIterator GetHeadPos() const { return IsEmpty() ? nullptr : const_cast<Node*>(&m_kHead); }
    T GetNext(NiTListIterator& pos) const
    {
        Node* node = static_cast<Node*>(pos);
        pos = node->m_pkNext;
        return node->m_item;
    }

private:
    struct Node {
        T m_item;
        Node* m_pkNext;
    };

    static Node* NewNode(const T& item);
    static void DeleteNode(Node* node);

    Node m_kHead;
};

template <class T>
typename NiTRefList<T>::Node* NiTRefList<T>::NewNode(const T& item)
{
    void* mem = VoskMem::AllocSized(static_cast<std::uint32_t>(sizeof(Node)));
    if (!mem)
        return nullptr;
    return new (mem) Node{item, nullptr};
}

template <class T>
void NiTRefList<T>::DeleteNode(Node* node)
{
    node->~Node();
    VoskMem::FreeSized(node, static_cast<std::uint32_t>(sizeof(Node)));
}

template <class T>
void NiTRefList<T>::AddHead(const T& item)
{
    if (item == nullptr)
        return;
    if (m_kHead.m_item == nullptr) {
        m_kHead.m_item = item;
        return;
    }
    Node* node = NewNode(m_kHead.m_item);
    if (!node)
        return;
    node->m_pkNext = m_kHead.m_pkNext;
    m_kHead.m_pkNext = node;
    m_kHead.m_item = item;
}

template <class T>
void NiTRefList<T>::Remove(const T& item)
{
    if (item == nullptr || IsEmpty())
        return;
    if (m_kHead.m_item == item) {
        Node* next = m_kHead.m_pkNext;
        if (next) {
            m_kHead.m_item = std::move(next->m_item);
            m_kHead.m_pkNext = next->m_pkNext;
            DeleteNode(next);
        } else {
            m_kHead.m_item = nullptr;
        }
        return;
    }
    for (Node* prev = &m_kHead; prev->m_pkNext; prev = prev->m_pkNext) {
        Node* node = prev->m_pkNext;
        if (node->m_item == item) {
            prev->m_pkNext = node->m_pkNext;
            DeleteNode(node);
            return;
        }
    }
}

template <class T>
bool NiTRefList<T>::Contains(const T& item) const
{
    if (item == nullptr)
        return false;
    for (const Node* node = &m_kHead; node; node = node->m_pkNext) {
        if (node->m_item == item)
            return true;
    }
    return false;
}

template <class T>
unsigned int NiTRefList<T>::GetCount() const
{
    unsigned int count = 0;
    for (const Node* node = &m_kHead; node; node = node->m_pkNext) {
        if (node->m_item != nullptr)
            ++count;
    }
    return count;
}

template <class T>
void NiTRefList<T>::RemoveAll()
{
    Node* node = m_kHead.m_pkNext;
    m_kHead.m_pkNext = nullptr;
    while (node) {
        Node* next = node->m_pkNext;
        DeleteNode(node);
        node = next;
    }
    m_kHead.m_item = nullptr;
}

// Node of every pointer list; released nodes wait on one process-wide free
// list (linked through m_pkPrev) and are never given back to the heap.
struct NiPointerListNode {
    void* m_pvItem;
    NiPointerListNode* m_pkNext; // towards the tail
    NiPointerListNode* m_pkPrev; // towards the head

    // A node from the free list, else from the heap; null when both fail.
    static NiPointerListNode* Get();
    // Clears the node and puts it on the free list.
    static void Put(NiPointerListNode* node);
};

// Doubly linked list of plain pointers (T is X*), used as a queue: items go
// in at the head and come out at the tail.
template <class T>
class NiTPointerList {
    static_assert(std::is_pointer_v<T>, "NiTPointerList holds plain pointers");

public:
    NiTPointerList() : m_uiCount(0), m_pkHead(nullptr), m_pkTail(nullptr) {}
    ~NiTPointerList() { RemoveAll(); }
    NiTPointerList(const NiTPointerList&) = delete;
    NiTPointerList& operator=(const NiTPointerList&) = delete;

    unsigned int GetCount() const { return m_uiCount; }
    bool IsEmpty() const { return m_uiCount == 0; }

    void AddHead(T item)
    {
        NiPointerListNode* node = NiPointerListNode::Get();
        if (!node)
            return;
        node->m_pvItem = const_cast<void*>(static_cast<const void*>(item));
        node->m_pkPrev = nullptr;
        node->m_pkNext = m_pkHead;
        if (m_pkHead)
            m_pkHead->m_pkPrev = node;
        else
            m_pkTail = node;
        m_pkHead = node;
        ++m_uiCount;
    }

    // Takes the item at the tail out (null when the list is empty).
    T RemoveTail()
    {
        NiPointerListNode* node = m_pkTail;
        if (!node)
            return nullptr;
        T item = static_cast<T>(node->m_pvItem);
        m_pkTail = node->m_pkPrev;
        if (m_pkTail)
            m_pkTail->m_pkNext = nullptr;
        else
            m_pkHead = nullptr;
        NiPointerListNode::Put(node);
        --m_uiCount;
        return item;
    }

    void RemoveAll()
    {
        while (m_pkTail)
            RemoveTail();
    }

private:
    unsigned int m_uiCount;
    NiPointerListNode* m_pkHead;
    NiPointerListNode* m_pkTail;
};
