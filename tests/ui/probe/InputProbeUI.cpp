/*
 * Reports input to the host as parameter edits, each enclosed by a begin and an end call. A left
 * press opens a gesture that motion continues and the release closes, with the drag flag linking
 * the three handlers. Wheel steps and key presses each send a complete gesture at once. Nothing is
 * read back from the host.
 */
#include "DistrhoUI.hpp"

#include "InputProbe.hpp"

START_NAMESPACE_DISTRHO

class InputProbeUI : public UI
{
public:
    InputProbeUI()
        : UI(DISTRHO_UI_DEFAULT_WIDTH, DISTRHO_UI_DEFAULT_HEIGHT)
    {
    }

protected:
    void parameterChanged(uint32_t, float) override { }

    void onNanoDisplay() override
    {
        beginPath();
        rect(0.0f, 0.0f, static_cast<float>(getWidth()), static_cast<float>(getHeight()));
        fillColor(fDragging ? Color(60, 90, 60) : Color(40, 40, 40));
        fill();
    }

    bool onMouse(const MouseEvent& event) override
    {
        if (event.button != 1)
            return false;

        if (event.press)
        {
            fDragging = true;
            editParameter(kProbePointerX, true);
            setParameterValue(kProbePointerX, pointerX(event.pos.getX()));
        }
        else if (fDragging)
        {
            // A release sends its value and end only when a press opened the gesture, so begins
            // and ends stay paired. The last position goes out before the end, so that it still
            // belongs to the gesture.
            fDragging = false;
            setParameterValue(kProbePointerX, pointerX(event.pos.getX()));
            editParameter(kProbePointerX, false);
        }
        repaint();
        return true;
    }

    bool onMotion(const MotionEvent& event) override
    {
        if (!fDragging)
            return false;
        setParameterValue(kProbePointerX, pointerX(event.pos.getX()));
        return true;
    }

    bool onScroll(const ScrollEvent& event) override
    {
        // A running sum makes equal steps distinguishable: two steps of 1 report 1, then 2.
        fWheel += static_cast<float>(event.delta.getY());
        editParameter(kProbeWheel, true);
        setParameterValue(kProbeWheel, fWheel);
        editParameter(kProbeWheel, false);
        return true;
    }

    bool onKeyboard(const KeyboardEvent& event) override
    {
        if (!event.press)
            return false;
        editParameter(kProbeKey, true);
        setParameterValue(kProbeKey, static_cast<float>(event.key));
        editParameter(kProbeKey, false);
        return true;
    }

private:
    // At a width of 600, x = 150 gives 0.25.
    float pointerX(double x) const { return static_cast<float>(x / static_cast<double>(getWidth())); }

    bool fDragging = false;
    float fWheel = 0.0f;

    DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(InputProbeUI)
};

UI* createUI()
{
    return new InputProbeUI();
}

END_NAMESPACE_DISTRHO
