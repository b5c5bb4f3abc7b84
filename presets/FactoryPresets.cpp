#include "FactoryPresets.hpp"

namespace plonvar
{

// Values in parameter order: the globals, then the Close, Far and Far Away cards.
const FactoryPreset kFactoryPresets[kFactoryPresetCount] = {
    {"Init",
     {
         0.0f, 0.0f,   100.0f, 0.0f, 0.0f, // macro, output, mix, mode, active card
         0.0f, 100.0f, 50.0f,  0.0f, 0.0f, 0.0f, 50.0f,  2.0f, 30.0f, 0.0f, // Close
         0.0f, 100.0f, 50.0f,  0.0f, 0.0f, 0.0f, 320.0f, 0.0f, 40.0f, 50.0f, 40.0f, // Far
         0.0f, 100.0f, 50.0f,  0.0f, 0.0f, 0.0f, 60.0f,  3.5f, 50.0f, 30.0f, 50.0f, // Far Away
     }},
    {"Kick Up Front",
     {
         0.0f, -2.0f,  100.0f, 0.0f,  0.0f, // macro, output, mix, mode, active card
         0.0f, 80.0f,  10.0f,  -3.0f, 0.0f, 0.0f, 70.0f,  3.0f, 60.0f, 20.0f, // Close
         0.0f, 100.0f, 50.0f,  0.0f,  0.0f, 0.0f, 320.0f, 0.0f, 40.0f, 50.0f, 40.0f, // Far
         0.0f, 100.0f, 50.0f,  0.0f,  0.0f, 0.0f, 60.0f,  3.5f, 50.0f, 30.0f, 50.0f, // Far Away
     }},
    {"Kick Travels Away",
     {
         0.0f, 0.0f,   100.0f, 0.0f, 1.0f, // macro, output, mix, mode, active card
         0.0f, 100.0f, 50.0f,  0.0f, 0.0f, 0.0f, 50.0f,  2.0f, 30.0f, 0.0f, // Close
         0.0f, 100.0f, 25.0f,  3.0f, 0.0f, 0.0f, 300.0f, 7.0f, 60.0f, 75.0f, 35.0f, // Far
         0.0f, 100.0f, 50.0f,  0.0f, 0.0f, 0.0f, 60.0f,  3.5f, 50.0f, 30.0f, 50.0f, // Far Away
     }},
    {"Fading Far Away",
     {
         0.0f, 0.0f,   100.0f, 0.0f, 2.0f, // macro, output, mix, mode, active card
         0.0f, 100.0f, 50.0f,  0.0f, 0.0f, 0.0f, 50.0f,  2.0f, 30.0f, 0.0f, // Close
         0.0f, 100.0f, 50.0f,  0.0f, 0.0f, 0.0f, 320.0f, 0.0f, 40.0f, 50.0f, 40.0f, // Far
         0.0f, 80.0f,  70.0f,  4.0f, 0.0f, 0.0f, 75.0f,  6.0f, 60.0f, 35.0f, 65.0f, // Far Away
     }},
    {"Three-Stage Kick",
     {
         0.0f, -2.0f,  100.0f, 1.0f,  0.0f, // macro, output, mix, mode, active card
         0.0f, 90.0f,  15.0f,  -4.0f, 0.0f, 0.0f, 60.0f,  2.0f, 50.0f, 10.0f, // Close
         0.0f, 120.0f, 40.0f,  -6.0f, 0.0f, 0.0f, 300.0f, 7.0f, 45.0f, 70.0f, 30.0f, // Far
         0.0f, 150.0f, 60.0f,  -5.0f, 0.0f, 0.0f, 70.0f,  5.0f, 55.0f, 40.0f, 60.0f, // Far Away
     }},
    {"Vocal Close & Air",
     {
         0.0f, 0.0f,   100.0f, 1.0f,  0.0f, // macro, output, mix, mode, active card
         0.0f, 90.0f,  35.0f,  0.0f,  0.0f, 0.0f, 35.0f,  2.0f, 15.0f, 0.0f, // Close
         0.0f, 100.0f, 50.0f,  0.0f,  0.0f, 1.0f, 320.0f, 0.0f, 40.0f, 50.0f, 40.0f, // Far
         0.0f, 120.0f, 20.0f,  -9.0f, 0.0f, 0.0f, 55.0f,  2.2f, 40.0f, 45.0f, 55.0f, // Far Away
     }},
    {"Guitar Left Room",
     {
         0.0f,   0.0f,   100.0f, 0.0f, 1.0f, // macro, output, mix, mode, active card
         0.0f,   100.0f, 50.0f,  0.0f, 0.0f, 0.0f, 50.0f,  2.0f, 30.0f, 0.0f, // Close
         -45.0f, 80.0f,  30.0f,  2.0f, 0.0f, 0.0f, 140.0f, 0.0f, 20.0f, 30.0f, 75.0f, // Far
         0.0f,   100.0f, 50.0f,  0.0f, 0.0f, 0.0f, 60.0f,  3.5f, 50.0f, 30.0f, 50.0f, // Far Away
     }},
    {"Echo Walks Right",
     {
         0.0f,  0.0f,   100.0f, 0.0f, 1.0f, // macro, output, mix, mode, active card
         0.0f,  100.0f, 50.0f,  0.0f, 0.0f, 0.0f, 50.0f,  2.0f, 30.0f, 0.0f, // Close
         55.0f, 100.0f, 40.0f,  6.0f, 0.0f, 0.0f, 320.0f, 9.0f, 55.0f, 65.0f, 25.0f, // Far
         0.0f,  100.0f, 50.0f,  0.0f, 0.0f, 0.0f, 60.0f,  3.5f, 50.0f, 30.0f, 50.0f, // Far Away
     }},
    {"Distant Thunder",
     {
         0.0f, 0.0f,   100.0f, 0.0f, 2.0f, // macro, output, mix, mode, active card
         0.0f, 100.0f, 50.0f,  0.0f, 0.0f, 0.0f, 50.0f,  2.0f,  30.0f, 0.0f, // Close
         0.0f, 100.0f, 50.0f,  0.0f, 0.0f, 0.0f, 320.0f, 0.0f,  40.0f, 50.0f, 40.0f, // Far
         0.0f, 180.0f, 95.0f,  8.0f, 0.0f, 0.0f, 100.0f, 12.0f, 80.0f, 55.0f, 75.0f, // Far Away
     }},
    {"Back of the Hall",
     {
         0.0f, 0.0f,   100.0f, 1.0f,  1.0f, // macro, output, mix, mode, active card
         0.0f, 100.0f, 50.0f,  0.0f,  0.0f, 1.0f, 50.0f,  2.0f, 30.0f, 0.0f, // Close
         0.0f, 90.0f,  70.0f,  3.0f,  0.0f, 0.0f, 240.0f, 0.0f, 25.0f, 40.0f, 80.0f, // Far
         0.0f, 140.0f, 30.0f,  -4.0f, 0.0f, 0.0f, 85.0f,  4.5f, 50.0f, 25.0f, 45.0f, // Far Away
     }},
};

} // namespace plonvar
