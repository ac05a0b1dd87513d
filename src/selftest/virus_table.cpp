#include "selftest/virus_table.h"

namespace kal {

// The names and the size increases share one numbering; that order is the
// order of the infection report's warnings and of the listing.
const std::array<Str, kVirusCount> kVirusNames = {
    // 1-10
    "XA1 Christmas", "1559", "101", "VirDem", "Wien/Lisbon", "Datacrime 1168", "Datacrime 1280",
    "Blackjack/Cascade", "Herbst/Format", "New Jerusalem",
    // 11-20
    "Israeli", "Fu Manchu", "Saturday the 14th", "V2000/Solano", "ItaVir", "Vcomm",
    "Holland Girl", "Lisbon", "Ghost", "Alabama",
    // 21-30
    "Yankee Doodle Dandy", "100 Years", "Amoeba/1392", "Pingo P-T-X", "1210", "512", "Splatter",
    "Dark Avenger", "Taiwan", "Virus-90",
    // 31-40
    "Oropax I", "Devils Dance", "Amstrad", "Datacrime II-B", "Friday the 13th", "Traceback",
    "Do-Nothing", "Sunday", "Typo COM/Fumble", "DBase",
    // 41-50
    "Ghost Com Vers.", "Spanish", "Zero Bug", "Mix1", "Syslock", "Vacsina", "Datacrime II-A",
    "Icelandic II", "Icelandic I", "Saratoga",
    // 51-60
    "Suriv 02", "1st April/Suriv 01", "V2730", "V405", "Traceback (3066)",
    "Vienna (62 Seconds)", "Dark Avenger II", "Saratoga II", "Perfume", "Amstrad COM",
    // 61-70
    "Oropax II", "Oropax III", "640K COM", "Mixer1-A", "Mixer1-B", "Sylvia", "Anthrax File",
    "TCC", "1253-File", "1226",
    // 71-80
    "V2100", "Plastique", "Wolfman", "Doom2", "Flip", "Fellowship", "Flash", "v1008", "Taiwan3",
    "Armagedon",
    // 81-90
    "V1381", "Tiny", "Subliminal", "Sorry", "RedX", "V1024", "July 13th", "V5120", "Victor",
    "W-13",
    // 91-100
    "Slow", "Frere Jacques", "Liberty", "Fish-6", "Shake", "Murphy", "Kennedy", "8 Tunes",
    "Yankee 2", "June 16th",
    // 101-110
    "Casper", "1605", "Violator", "Blood-2", "Wisconsin", "Christmas-J", "Burger", "Whale",
    "Invader", "Scotts Valley",
    // 111-120
    "Black Monday", "Nomenclature", "Paris", "v1260", "v1971", "v867", "v847", "VirDemo",
    "Aids v1", "Aids v2",
    // 121-130
    "Keypressed", "Taiwan4", "Spyer", "529", "Carioca", "DataLock", "Polimer", "USSR", "Monxla",
    "Happy Day",
    // 131-140
    "Polish 217", "Polish-2", "Mirror", "3445", "Father Christmas", "Dot Killer", "Jeff",
    "Skism", "Holocaust", "Stone-90",
    // 141-150
    "Dir-Vir", "Hybrid", "IKV528", "Iraqi Warrior", "Little Pieces", "Saddam", "Monxla-B",
    "Plaque", "Sentinel", "Swiss 143",
    // 151-160
    "Voronezh", "V-961", "Tiny-133", "Sverdlov", "Justice", "Hymn", "Happy New Year",
    "Destructor", "Leapfrog", "MGTU",
    // 161-170
    "Nina", "Lozinsky", "BeBe", "Best Wish", "Beeper", "Parity", "F-Word", "Off Stealth",
    "Flip/Omicron", "Semtex",
    // 171-177
    "USSR 1049", "USSR 492", "Cancer", "V-299", "Phantom", "V-555", "Lazy",
};

const std::array<std::uint16_t, kVirusCount> kVirusSizes = {
    /*   1- 10 */ 1539, 1559, 101, 1344, 648, 1168, 1280, 1701, 1704, 1808,
    /*  11- 20 */ 1813, 2086, 685, 2000, 3880, 1974, 1332, 644, 2351, 1560,
    /*  21- 30 */ 2899, 4096, 1392, 1720, 1210, 512, 1560, 1800, 708, 857,
    /*  31- 40 */ 2773, 941, 847, 1917, 511, 3066, 608, 1636, 867, 1864,
    /*  41- 50 */ 2351, 2930, 1536, 1618, 3551, 1206, 1514, 661, 642, 632,
    /*  51- 60 */ 1488, 897, 2730, 405, 3068, 1260, 1805, 640, 768, 850,
    /*  61- 70 */ 2756, 2806, 583, 1615, 1635, 1301, 1207, 4909, 1253, 1226,
    /*  71- 80 */ 2100, 3012, 2064, 2504, 2343, 1022, 688, 1008, 2905, 1079,
    /*  81- 90 */ 1381, 163, 1496, 731, 796, 1024, 1201, 5120, 2458, 532,
    /*  91-100 */ 1721, 1811, 2862, 3584, 476, 1277, 308, 1971, 1961, 1726,
    /* 101-110 */ 1200, 1605, 1055, 427, 825, 600, 560, 9216, 4096, 2133,
    /* 111-120 */ 1055, 1024, 4909, 1260, 1971, 867, 847, 1236, 448, 512,
    /* 121-130 */ 1232, 2576, 1181, 529, 951, 920, 512, 575, 939, 453,
    /* 131-140 */ 217, 512, 928, 3445, 1881, 944, 828, 1815, 3784, 961,
    /* 141-150 */ 903, 691, 1306, 528, 777, 1374, 919, 535, 4625, 143,
    /* 151-160 */ 1600, 961, 133, 1962, 1242, 642, 1865, 1150, 516, 273,
    /* 161-170 */ 256, 1023, 1004, 1024, 482, 441, 417, 1689, 2343, 1000,
    /* 171-177 */ 1049, 492, 1480, 299, 2253, 555, 720,
};

}  // namespace kal
