// UISlider.h: the horizontal slider: a bar, a progress bar covering it up to the
// percentage, and a ball with three looks at the percentage; touches move it.
#ifndef EXTENSIONS_GUI_UISLIDER_H
#define EXTENSIONS_GUI_UISLIDER_H

#include <string>

#include "gui/UIWidget.h"

// Declares a slider whose state is a whole percentage, a bar length and a set of render nodes
// drawn from them. Loading an image or changing the size lays the nodes out again; touches and
// setPercent move the ball along the bar, but only touches notify the listener. The image names,
// image types and cap insets are kept so that the bars can be rebuilt when nine-slice mode is
// switched.
class CCSprite;

enum SliderEventType {
    SLIDER_PERCENTCHANGED = 0,
};

typedef void (CCObject::*SEL_SlidPercentChangedEvent)(CCObject*, SliderEventType);
// The C-style cast lets a method of a class derived from CCObject be stored as a CCObject method.
// It also silences a signature mismatch, so the method must really take (CCObject*,
// SliderEventType).
#define sliderpercentchangedselector(_SELECTOR) (SEL_SlidPercentChangedEvent)(&_SELECTOR)
typedef void (CCObject::*SEL_PercentChangedEvent)(CCObject*);

class UISlider : public UIWidget {
public:
    UISlider();
    ~UISlider() override;

    static UISlider* create();

    void loadBarTexture(const char* fileName, int texType = UI_TEX_TYPE_LOCAL);
    void loadProgressBarTexture(const char* fileName, int texType = UI_TEX_TYPE_LOCAL);
    void loadSlidBallTextures(const char* normal, const char* pressed, const char* disabled,
                              int texType = UI_TEX_TYPE_LOCAL);
    void loadSlidBallTextureNormal(const char* normal, int texType = UI_TEX_TYPE_LOCAL);
    void loadSlidBallTexturePressed(const char* pressed, int texType = UI_TEX_TYPE_LOCAL);
    void loadSlidBallTextureDisabled(const char* disabled, int texType = UI_TEX_TYPE_LOCAL);
    // Replaces the bar and progress bar nodes, reloading their images; setting the current mode
    // again does nothing.
    void setScale9Enabled(bool able);
    bool isScale9Enabled() const { return m_bScale9Enabled; }
    void setCapInsets(const CCRect& capInsets);
    void setCapInsetsBarRenderer(const CCRect& capInsets);
    void setCapInsetProgressBarRebderer(const CCRect& capInsets);
    // Clamped to 0..100.
    void setPercent(int percent);
    int getPercent() const { return m_nPercent; }
    // Receives (widget, SLIDER_PERCENTCHANGED).
    void addEventListener(CCObject* target, SEL_SlidPercentChangedEvent selector);

    // Older names, kept for the scripts.
    void setBarTexture(const char* name, int texType = UI_TEX_TYPE_LOCAL) { loadBarTexture(name, texType); }
    void setProgressBarTexture(const char* name, int texType = UI_TEX_TYPE_LOCAL) {
        loadProgressBarTexture(name, texType);
    }
    void setSlidBallTextures(const char* normal, const char* pressed, const char* disabled,
                             int texType = UI_TEX_TYPE_LOCAL) {
        loadSlidBallTextures(normal, pressed, disabled, texType);
    }
    void setSlidBallNormalTexture(const char* name, int texType = UI_TEX_TYPE_LOCAL) {
        loadSlidBallTextureNormal(name, texType);
    }
    void setSlidBallPressedTexture(const char* name, int texType = UI_TEX_TYPE_LOCAL) {
        loadSlidBallTexturePressed(name, texType);
    }
    void setSlidBallDisabledTexture(const char* name, int texType = UI_TEX_TYPE_LOCAL) {
        loadSlidBallTextureDisabled(name, texType);
    }
    // Like setPercent, it raises no percentage event.
    void setSlidBallPercent(int percent) { setPercent(percent); }
    void setScale9Enable(bool able) { setScale9Enabled(able); }
    void setScale9Size(const CCSize& size);

    bool onTouchBegan(const CCPoint& touchPoint) override;
    void onTouchMoved(const CCPoint& touchPoint) override;
    void onTouchEnded(const CCPoint& touchPoint) override;
    void onTouchCancelled(const CCPoint& touchPoint) override;
    void ignoreContentAdaptWithSize(bool ignore) override;
    CCNode* getVirtualRenderer() override;
    const CCSize& getContentSize() override;
    const char* getDescription() const override;

    // This node and the progress bar's are replaced by setScale9Enabled, so a pointer taken
    // earlier should be fetched again after a switch. The ball's nodes are not replaced.
    CCNode* getBarRenderer() { return m_pBarRenderer; }
    CCNode* getProgressBarRenderer() { return m_pProgressBarRenderer; }
    CCNode* getSlidBallRenderer() { return m_pSlidBallRenderer; }
    CCSprite* getSlidBallNormal() { return m_pSlidBallNormalRenderer; }
    CCSprite* getSlidBallPressed() { return m_pSlidBallPressedRenderer; }
    CCSprite* getSlidBallDisabled() { return m_pSlidBallDisabledRenderer; }
    float getBarLength() const { return m_fBarLength; }

protected:
    void initRenderer() override;
    void onSizeChanged() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    // Runs before progressBarRendererScaleChangedWithSize, which reads the size and length set
    // here.
    void barRendererScaleChangedWithSize();
    void progressBarRendererScaleChangedWithSize();
    void percentChangedEvent();
    // The result may lie outside 0..100 for a touch past either end; setPercent does the clamping.
    int percentAt(const CCPoint& touchPoint);

    // Typed as CCNode because it is a sprite or a nine-slice node, depending on m_bScale9Enabled.
    CCNode* m_pBarRenderer;
    CCNode* m_pProgressBarRenderer;
    // Size of the whole progress image, taken at loading and unaffected by later cropping.
    CCSize m_ProgressBarTextureSize;
    CCSprite* m_pSlidBallNormalRenderer;
    CCSprite* m_pSlidBallPressedRenderer;
    CCSprite* m_pSlidBallDisabledRenderer;
    // Parent of the three looks; moving it moves them together, and it passes colour and opacity
    // down to them.
    CCNode* m_pSlidBallRenderer;
    // Measured in the renderer's space, where the bar runs from minus half of it to plus half.
    float m_fBarLength;
    int m_nPercent;
    bool m_bScale9Enabled;
    bool m_bPrevIgnoreSize;
    // Kept, with the progress bar's name and both image types, to load the images again into new
    // nodes.
    std::string m_strTextureFile;
    std::string m_strProgressBarTextureFile;
    std::string m_strSlidBallNormalTextureFile;
    std::string m_strSlidBallPressedTextureFile;
    std::string m_strSlidBallDisabledTextureFile;
    // Remembered while nine-slice is off, then applied on switching it on.
    CCRect m_capInsetsBarRenderer;
    CCRect m_capInsetsProgressBarRenderer;
    // Not retained by the slider; called only when the selector is set too.
    CCObject* m_pSlidPercentListener;
    SEL_SlidPercentChangedEvent m_pfnSlidPercentSelector;
    int m_eBarTexType;
    // Used for cropping as well as for reloading.
    int m_eProgressBarTexType;
    int m_eBallNTexType;
    int m_eBallPTexType;
    int m_eBallDTexType;
    CCObject* m_pPercentListener;
    SEL_PercentChangedEvent m_pfnPercentSelector;
};

#endif  // EXTENSIONS_GUI_UISLIDER_H
