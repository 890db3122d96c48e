// Rectangle given by its four edges: fractions of a render target for
// viewports (vertical axis upwards), or pixels for screen captures and blits.
#pragma once

template <class T>
struct NiRect {
    T m_left = T();
    T m_right = T();
    T m_top = T();
    T m_bottom = T();

    bool operator==(const NiRect&) const = default;
};
