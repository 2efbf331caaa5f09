/*
 * Converts colours between RGB and hue, saturation, value. RGBToHSV picks the largest component
 * and hands it to the helper with the matching hue offset; HSVToRGB goes back by splitting the hue
 * circle into six sectors.
 */
#include "engine/core/math/Color.h"

#include <cmath>

namespace engine {
namespace {

// `offset` is the dominant component's place on a circle of six units (red 0, green 2, blue 4),
// and `one` minus `two` shifts the hue by up to one unit either way.
void RGBToHSVHelper(float offset, float dominant, float one, float two, float& h, float& s, float& v) {
    v = dominant;
    if (v != 0.0f) {
        float small = one > two ? two : one;
        float diff = v - small;
        if (diff != 0.0f) {
            s = diff / v;
            h = offset + ((one - two) / diff);
        } else {
            s = 0.0f;
            h = offset + (one - two);
        }
        h /= 6.0f;
        // Hues just below red wrap round: (1, 0, 0.5) gives -0.5 / 6, about -0.083, which becomes
        // 0.917.
        if (h < 0.0f) h += 1.0f;
    } else {
        s = 0.0f;
        h = 0.0f;
    }
}

}  // namespace

void Color::RGBToHSV(Color c, float& h, float& s, float& v) {
    if (c.b > c.g && c.b > c.r) {
        RGBToHSVHelper(4.0f, c.b, c.r, c.g, h, s, v);
    } else if (c.g > c.r) {
        RGBToHSVHelper(2.0f, c.g, c.b, c.r, h, s, v);
    } else {
        // Ties with red land here, so a grey gets offset 0 and hue 0.
        RGBToHSVHelper(0.0f, c.r, c.g, c.b, h, s, v);
    }
}

Color Color::HSVToRGB(float h, float s, float v, bool hdr) {
    Color ret = white();
    if (s == 0.0f) {
        ret.r = ret.g = ret.b = v;
    } else if (v == 0.0f) {
        ret.r = ret.g = ret.b = 0.0f;
    } else {
        ret.r = ret.g = ret.b = 0.0f;
        float hToFloor = h * 6.0f;
        int temp = Mathf::FloorToInt(hToFloor);
        // Position within the sector: var1 is the lowest component, var2 falls and var3 rises as t
        // grows. Hue 0.25 with s = v = 1 gives sector 1, t = 0.5 and the colour (0.5, 1, 0).
        float t = hToFloor - static_cast<float>(temp);
        float var1 = v * (1.0f - s);
        float var2 = v * (1.0f - s * t);
        float var3 = v * (1.0f - s * (1.0f - t));
        switch (temp) {
            case 0:
                ret.r = v, ret.g = var3, ret.b = var1;
                break;
            case 1:
                ret.r = var2, ret.g = v, ret.b = var1;
                break;
            case 2:
                ret.r = var1, ret.g = v, ret.b = var3;
                break;
            case 3:
                ret.r = var1, ret.g = var2, ret.b = v;
                break;
            case 4:
                ret.r = var3, ret.g = var1, ret.b = v;
                break;
            case 5:
                ret.r = v, ret.g = var1, ret.b = var2;
                break;
            // Hue 1 lands exactly here with t = 0 and gives the same red as hue 0.
            case 6:
                ret.r = v, ret.g = var3, ret.b = var1;
                break;
            // A hue slightly below 0 continues into the last sector, as case 5 does.
            case -1:
                ret.r = v, ret.g = var1, ret.b = var2;
                break;
            default:
                break;
        }
        if (!hdr) {
            ret.r = Mathf::Clamp01(ret.r);
            ret.g = Mathf::Clamp01(ret.g);
            ret.b = Mathf::Clamp01(ret.b);
        }
    }
    return ret;
}

}  // namespace engine
