// The window as its description gives it: the one statement of the material names and what each
// writes, the texts the window starts with and the controls that the tests check the real windows
// against (the window's size and style and the picture's place are in dorvel.h). Written from the
// description, not from the program's tables.
#include "dorvel.h"

namespace e2e {

// The list's entries in their order.
constexpr const char* kMaterialNames[kMaterialCount] = {
    "Сухая бумага",    "Гетинакс",   "Каучук",         "Кварц",           "Конд.керамика",  "Метатитанат бария",
    "Парафин",         "Оргстекло",  "Сегнетова соль", "Слюда",           "Стекло",         "Полиэтилен",
    "Фарфор",          "Вода дисц.", "Масло трансф.",  "Масло кастор.",   "Спирт этиловый", "Фторопласт",
    "Бумага промасл.", "Мрамор",     "Аммиак",         "Стеклотекстолит", "Полистирол",     "Поливинилхлорид",
};

// The permittivity each entry writes, and the plate capacitance with the start texts of a, b and d.
constexpr MaterialResult kMaterialResults[kMaterialCount] = {
    // permittivity  plate        index  name
    // clang-format off
    {"2",            "39.3511"},  // 0   Сухая бумага
    {"5",            "98.3778"},  // 1   Гетинакс
    {"2.4",          "47.2213"},  // 2   Каучук
    {"3.5",          "68.8644"},  // 3   Кварц
    {"100",          "1967.56"},  // 4   Конд.керамика
    {"2000",         "39351.1"},  // 5   Метатитанат бария
    {"2",            "39.3511"},  // 6   Парафин
    {"3.5",          "68.8644"},  // 7   Оргстекло
    {"500",          "9837.78"},  // 8   Сегнетова соль
    {"5.7",          "112.151"},  // 9   Слюда
    {"5",            "98.3778"},  // 10  Стекло
    {"2.3",          "45.2538"},  // 11  Полиэтилен
    {"4.5",          "88.54"},    // 12  Фарфор
    {"81",           "1593.72"},  // 13  Вода дисц.
    {"2.2",          "43.2862"},  // 14  Масло трансф.
    {"4.6",          "90.5076"},  // 15  Масло кастор.
    {"27",           "531.24"},   // 16  Спирт этиловый
    {"2",            "39.3511"},  // 17  Фторопласт
    {"4",            "78.7022"},  // 18  Бумага промасл.
    {"8",            "157.404"},  // 19  Мрамор
    {"16",           "314.809"},  // 20  Аммиак
    {"5.5",          "108.216"},  // 21  Стеклотекстолит
    {"3",            "59.0267"},  // 22  Полистирол
    {"2.9",          "57.0591"},  // 23  Поливинилхлорид
    // clang-format on
};

// What each field shows when the window first comes up, by field. The inputs are created with
// these texts; the results are computed from them before the window is shown.
constexpr const char* kStartTexts[kFieldCount] = {
    "2200",                                    // Voltage
    "3.3",                                     // Capacitance
    "50",                                      // Frequency
    "7.986",                                   // Energy
    "965.065",                                 // Reactance
    "100",                                     // SideA
    "100",                                     // SideB
    "4.5",                                     // Thickness
    "5",                                       // Permittivity
    kMaterialResults[kDefaultMaterial].plate,  // PlateCapacitance
    kMaterialNames[kDefaultMaterial],          // Material
};
static_assert(VoltageField == 0 && CapacitanceField == 1 && FrequencyField == 2 && EnergyField == 3 &&
                  ReactanceField == 4 && SideAField == 5 && SideBField == 6 && ThicknessField == 7 &&
                  PermittivityField == 8 && PlateCapacitanceField == 9 && MaterialList == 10,
              "the rows above are in field order");

// The window's controls as the program creates them, in creation order.
constexpr ControlRow kControls[kControlCount] = {
    // class       text                                          style       x    y    w    h    id field
    // clang-format off
    {"Button",   "Энергия заряда и реактивное сопротивление", 0x50000207, 5,   20,  415, 130, 0, kNoField},
    {"Static",   "Напряжение:",                               0x50000000, 15,  50,  100, 20,  0, kNoField},
    {"Edit",     kStartTexts[VoltageField],                   0x50002082, 110, 50,  50,  18,  0, VoltageField},
    {"Static",   "В",                                         0x50000000, 165, 50,  30,  20,  0, kNoField},
    {"Static",   "Емкость:",                                  0x50000000, 15,  80,  100, 20,  0, kNoField},
    {"Edit",     kStartTexts[CapacitanceField],               0x50000082, 110, 80,  50,  18,  0, CapacitanceField},
    {"Static",   "мкФ",                                       0x50000000, 165, 80,  30,  20,  0, kNoField},
    {"Static",   "Частота:",                                  0x50000000, 15,  110, 100, 20,  0, kNoField},
    {"Edit",     kStartTexts[FrequencyField],                 0x50002082, 110, 110, 50,  18,  0, FrequencyField},
    {"Static",   "Гц",                                        0x50000000, 165, 110, 30,  20,  0, kNoField},
    {"Static",   "Энергия:",                                  0x50000000, 235, 65,  100, 20,  0, kNoField},
    {"Edit",     nullptr,                                     0x50002882, 300, 65,  80,  18,  0, EnergyField},
    {"Static",   "Дж",                                        0x50000000, 385, 65,  30,  20,  0, kNoField},
    {"Static",   "Xc:",                                       0x50000000, 235, 95,  100, 20,  0, kNoField},
    {"Edit",     nullptr,                                     0x50002882, 300, 95,  80,  18,  0, ReactanceField},
    {"Static",   "Ом",                                        0x50000000, 385, 95,  30,  20,  0, kNoField},
    {"Button",   "Плоский конденсатор",                       0x50000207, 5,   170, 415, 280, 0, kNoField},
    {"Button",   "Полезная площадь",                          0x50000007, 10,  195, 150, 90,  0, kNoField},
    {"Static",   "a =",                                       0x50000000, 15,  225, 25,  20,  0, kNoField},
    {"Edit",     kStartTexts[SideAField],                     0x50002082, 45,  225, 50,  18,  0, SideAField},
    {"Static",   "мм",                                        0x50000000, 100, 225, 20,  20,  0, kNoField},
    {"Static",   "b =",                                       0x50000000, 15,  255, 25,  20,  0, kNoField},
    {"Edit",     kStartTexts[SideBField],                     0x50002082, 45,  255, 50,  18,  0, SideBField},
    {"Static",   "мм",                                        0x50000000, 100, 255, 20,  20,  0, kNoField},
    {"Button",   "Диэлектрик",                                0x50000007, 10,  295, 150, 110, 0, kNoField},
    {"Static",   "d =",                                       0x50000000, 15,  325, 25,  20,  0, kNoField},
    {"Edit",     kStartTexts[ThicknessField],                 0x50000082, 45,  325, 50,  18,  0, ThicknessField},
    {"Static",   "мм",                                        0x50000000, 100, 325, 20,  20,  0, kNoField},
    {"Static",   "epsilon:",                                  0x50000000, 15,  380, 100, 20,  0, kNoField},
    {"Edit",     kStartTexts[PermittivityField],              0x50000082, 100, 380, 50,  18,  0, PermittivityField},
    {"Static",   "C =",                                       0x50000000, 15,  425, 25,  20,  0, kNoField},
    {"Edit",     nullptr,                                     0x50000882, 45,  425, 90,  18,  0, PlateCapacitanceField},
    {"Static",   "пФ",                                        0x50000000, 140, 425, 22,  20,  0, kNoField},
    {"ComboBox", nullptr,                                     0x50200003, 15,  350, 135, 20,  1, MaterialList},
    // clang-format on
};
// The places named in dorvel.h: the voltage's label, on its field's line just before it, and the
// second frame of the window's own.
static_assert(kControls[kVoltageLabel + 1].field == VoltageField &&
                  kControls[kVoltageLabel].y == kControls[kVoltageLabel + 1].y,
              "the voltage's label");
static_assert(kLowerFrame != 0 && kControls[kLowerFrame].style == kControls[0].style, "the lower frame");

const char* FieldName(int field) {
    static const char* const kNames[kFieldCount] = {
        "Voltage", "Capacitance", "Frequency",    "Energy",           "Reactance", "SideA",
        "SideB",   "Thickness",   "Permittivity", "PlateCapacitance", "Material",
    };
    return field >= 0 && field < kFieldCount ? kNames[field] : "none";
}

}  // namespace e2e
