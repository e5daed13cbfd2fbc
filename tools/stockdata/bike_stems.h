// The model stems of the stock bikes and the skin pictures they use.
#pragma once

// Each stem names six models: stem + "_frame.qm", "_fork_upper.qm", "_fork_lower.qm", "_swingarm.qm",
// "_side_plates.qm" and "_front_plate.qm".
constexpr const char* BIKE_STEMS[] = {
    "crf450v2013", "kx450f",      "rmz450",      "yz450f",      "450sxfv2013", "350sxfv2013", "crf450",
    "450sxf",      "350sxf",      "250sx",       "cr250",       "kx250",       "rm250",       "yz250",
    "crf250v2010", "kx250fv2013", "rmz250v2010", "yz250fv2010", "250sxfv2013", "crf250",      "kx250f",
    "rmz250",      "yz250f",      "250sxf",      "cr125",       "kx125",       "rm125",       "yz125",
    "125sx",
};
constexpr int BIKE_STEM_COUNT = sizeof BIKE_STEMS / sizeof BIKE_STEMS[0];

// The skin pictures: one per stem, and the one bike whose skin is named apart from its models.
constexpr const char* EXTRA_SKIN = "yz250f_se";
