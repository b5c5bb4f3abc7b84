// Fixed places of the header's buttons and of each card panel's buttons and header band. The drawing
// records these into the editor's hit rectangles as it draws, and draws each button from the rectangle
// it recorded, so what is seen and what is hit always agree. Plain C++, no framework include.
#pragma once

#include "ControlLayout.hpp"
#include "ParameterTable.hpp"

#include <cstdint>

namespace plonvar
{

// --- the header -------------------------------------------------------------------------------------------

// The preset selector: one drawn box (318 to 554) split into the previous arrow, the name and the next arrow.
constexpr HitRect kPrevPresetRect {318.0f, 16.0f, 30.0f, 30.0f};
constexpr HitRect kPresetNameRect {348.0f, 16.0f, 176.0f, 30.0f};
constexpr HitRect kNextPresetRect {524.0f, 16.0f, 30.0f, 30.0f};
constexpr HitRect kSaveRect {560.0f, 16.0f, 44.0f, 30.0f};
// The CARDS toggle: one drawn frame (622 to 806) split into its ACTIVE and ALL segments.
constexpr HitRect kModeActiveRect {622.0f, 18.0f, 92.0f, 26.0f};
constexpr HitRect kModeAllRect {714.0f, 18.0f, 92.0f, 26.0f};
constexpr HitRect kSizeRect {846.0f, 18.0f, 46.0f, 26.0f};
constexpr HitRect kPowerRect {900.0f, 18.0f, 36.0f, 26.0f};

// --- the card panels --------------------------------------------------------------------------------------

// Left edge of each card's panel, by Card; the panels are 288 wide and run from y 494 to 784.
constexpr float kCardOriginX[kCardCount] = {24.0f, 336.0f, 648.0f};

// The band of a card's mark and title, which selects the card in mode Active.
constexpr HitRect cardHeaderRect(int32_t card)
{
    return HitRect {kCardOriginX[card] + 8.0f, 502.0f, 198.0f, 30.0f};
}

constexpr HitRect cardSoloRect(int32_t card)
{
    return HitRect {kCardOriginX[card] + 218.0f, 507.0f, 24.0f, 22.0f};
}

constexpr HitRect cardBypassRect(int32_t card)
{
    return HitRect {kCardOriginX[card] + 246.0f, 507.0f, 24.0f, 22.0f};
}

} // namespace plonvar
