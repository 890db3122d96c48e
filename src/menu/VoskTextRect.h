// The four-value record (left, right, top, bottom) that the simple text menu
// hands to a font text with each text it creates.
#pragma once

struct SVoskTextRect {
    float fLeft;
    float fRight;
    float fTop;
    float fBottom;

    // Stores the four values in field order and returns the record.
    SVoskTextRect& InitFloat4(float a, float b, float c, float d)
    {
        fLeft = a;
        fRight = b;
        fTop = c;
        fBottom = d;
        return *this;
    }
};
