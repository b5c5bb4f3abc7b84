/*
 * Holds the table from which the editor model copies its knobs, one row per knob with its
 * parameter, centre, radius, label and style. Other code addresses rows by position, so the order
 * is part of the contract with the per-card index constants in the header.
 */
#include "ControlLayout.hpp"

#include "ParameterTable.hpp"

namespace plonvar
{

namespace
{
constexpr KnobStyle kCard = KnobStyle::CardKnob;
} // namespace

// Rows 0 to 2 are the main knobs, and the cards start at 3, 11 and 20 with 8, 9 and 9 rows, 29 in
// all. Inserting or moving a row means adjusting those constants too; a missing row would compile
// and leave a zeroed last entry. Rows of four start at x0 + 39 and step by 70, rows of five at x0
// + 32 and step by 56 with the smaller radius: Far's SYNC is at 336 + 32 + 56 = 424.
const KnobControl kControlLayout[kLayoutControlCount] = {
    {kParamPlonvar, 480.0f, 156.0f, 52.0f, "PLONVAR", KnobStyle::MacroKnob},
    {kParamOutput, 735.0f, 146.0f, 30.0f, "OUTPUT", KnobStyle::MainKnob},
    {kParamMix, 864.0f, 146.0f, 30.0f, "MIX", KnobStyle::MainKnob},

    // Close: x0 = 24
    {kParamClosePan, 63.0f, 568.0f, 18.0f, "PAN", kCard},
    {kParamCloseWidth, 133.0f, 568.0f, 18.0f, "WIDTH", kCard},
    {kParamCloseDistance, 203.0f, 568.0f, 18.0f, "DISTANCE", kCard},
    {kParamCloseLevel, 273.0f, 568.0f, 18.0f, "LEVEL", kCard},
    {kParamCloseProximity, 63.0f, 680.0f, 18.0f, "PROXIMITY", kCard},
    {kParamClosePresence, 133.0f, 680.0f, 18.0f, "PRESENCE", kCard},
    {kParamClosePunch, 203.0f, 680.0f, 18.0f, "PUNCH", kCard},
    {kParamCloseDrive, 273.0f, 680.0f, 18.0f, "DRIVE", kCard},

    // Far: x0 = 336
    {kParamFarPan, 375.0f, 568.0f, 18.0f, "PAN", kCard},
    {kParamFarWidth, 445.0f, 568.0f, 18.0f, "WIDTH", kCard},
    {kParamFarDistance, 515.0f, 568.0f, 18.0f, "DISTANCE", kCard},
    {kParamFarLevel, 585.0f, 568.0f, 18.0f, "LEVEL", kCard},
    {kParamFarTime, 368.0f, 680.0f, 16.0f, "TIME", kCard},
    {kParamFarSync, 424.0f, 680.0f, 16.0f, "SYNC", kCard},
    {kParamFarFeedback, 480.0f, 680.0f, 16.0f, "FEEDBACK", kCard},
    {kParamFarTravel, 536.0f, 680.0f, 16.0f, "TRAVEL", kCard},
    {kParamFarRoom, 592.0f, 680.0f, 16.0f, "ROOM", kCard},

    // Far Away: x0 = 648
    {kParamFarAwayPan, 687.0f, 568.0f, 18.0f, "PAN", kCard},
    {kParamFarAwayWidth, 757.0f, 568.0f, 18.0f, "WIDTH", kCard},
    {kParamFarAwayDistance, 827.0f, 568.0f, 18.0f, "DISTANCE", kCard},
    {kParamFarAwayLevel, 897.0f, 568.0f, 18.0f, "LEVEL", kCard},
    {kParamFarAwaySize, 680.0f, 680.0f, 16.0f, "SIZE", kCard},
    {kParamFarAwayDecay, 736.0f, 680.0f, 16.0f, "DECAY", kCard},
    {kParamFarAwayAirLoss, 792.0f, 680.0f, 16.0f, "AIR LOSS", kCard},
    {kParamFarAwayThin, 848.0f, 680.0f, 16.0f, "THIN", kCard},
    {kParamFarAwayFade, 904.0f, 680.0f, 16.0f, "FADE", kCard},
};

} // namespace plonvar
