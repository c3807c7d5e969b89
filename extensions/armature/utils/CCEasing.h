// CCEasing.h: the easing curves a key frame or a movement may name, by number
// (0 linear up to 30 bounce in-out; any other number is sine in-out).
#ifndef EXTENSIONS_ARMATURE_UTILS_CCEASING_H
#define EXTENSIONS_ARMATURE_UTILS_CCEASING_H

class CCEasing {
public:
    // The curve of the type at time t over duration d, always from 0 with change 1
    // (from and change are kept for the callers' signature only).
    static float ease(float from, float change, float time, float duration, int type);

    static float linear(float t, float b, float c, float d);
    static float sineIn(float t, float b, float c, float d);
    static float sineInOut(float t, float b, float c, float d);
    static float sineOut(float t, float b, float c, float d);
    static float quadIn(float t, float b, float c, float d);
    static float quadOut(float t, float b, float c, float d);
    static float quadInOut(float t, float b, float c, float d);
    static float cubicIn(float t, float b, float c, float d);
    static float cubicOut(float t, float b, float c, float d);
    static float cubicInOut(float t, float b, float c, float d);
    static float quartIn(float t, float b, float c, float d);
    static float quartOut(float t, float b, float c, float d);
    static float quartInOut(float t, float b, float c, float d);
    static float quintIn(float t, float b, float c, float d);
    static float quintOut(float t, float b, float c, float d);
    static float quintInOut(float t, float b, float c, float d);
    static float expoIn(float t, float b, float c, float d);
    static float expoOut(float t, float b, float c, float d);
    static float expoInOut(float t, float b, float c, float d);
    static float circIn(float t, float b, float c, float d);
    static float circOut(float t, float b, float c, float d);
    static float circInOut(float t, float b, float c, float d);
    static float elasticIn(float t, float b, float c, float d, float a = 0, float p = 0);
    static float elasticOut(float t, float b, float c, float d, float a = 0, float p = 0);
    static float elasticInOut(float t, float b, float c, float d, float a = 0, float p = 0);
    static float backIn(float t, float b, float c, float d, float s = 0);
    static float backOut(float t, float b, float c, float d, float s = 0);
    static float backInOut(float t, float b, float c, float d, float s = 0);
    static float bounceIn(float t, float b, float c, float d);
    static float bounceOut(float t, float b, float c, float d);
    static float bounceInOut(float t, float b, float c, float d);
};

#endif
