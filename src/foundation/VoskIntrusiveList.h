// Head-linked intrusive doubly linked lists: the links live inside the listed objects,
// so adding and removing costs no allocation.
#pragma once

// A ready-made link; any node type whose m_pNext and m_pPrev point to its own type works.
struct SVoskListLink {
    SVoskListLink* m_pNext = nullptr;
    SVoskListLink* m_pPrev = nullptr;
};

// Puts node in front of the list: it has no previous node and the old head follows it.
template <class T>
void VoskListPushFront(T*& head, T* node)
{
    node->m_pPrev = nullptr;
    node->m_pNext = head;
    if (head)
        head->m_pPrev = node;
    head = node;
}

// Unlinks node from its neighbours (and from the head); the node's own links are left as
// they were.
template <class T>
void VoskListRemove(T*& head, T* node)
{
    if (node->m_pPrev)
        node->m_pPrev->m_pNext = node->m_pNext;
    if (node->m_pNext)
        node->m_pNext->m_pPrev = node->m_pPrev;
    if (head == node)
        head = node->m_pNext;
}
