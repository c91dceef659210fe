#include "tools/mapdata/routes.h"

namespace mapdata {

namespace {

// Interchanges shared by two routes, so that their lines meet.
constexpr LatLon kFourLevel{34.0625, -118.2486};      // US-101 / SR-110
constexpr LatLon kEastLa{34.0307, -118.2206};         // I-5 / I-10 / SR-60 / US-101
constexpr LatLon kSanBernardinoSplit{34.0455, -118.2135};
constexpr LatLon kI10I110{34.0385, -118.2745};
constexpr LatLon kI10I405{34.0245, -118.4330};
constexpr LatLon kI10I710{34.0700, -118.1640};
constexpr LatLon kI10I605{34.0720, -117.9990};
constexpr LatLon kI105I110{33.9287, -118.2810};
constexpr LatLon kI105I405{33.9295, -118.3700};
constexpr LatLon kI105I710{33.9130, -118.1800};
constexpr LatLon kI105I605{33.9070, -118.1030};
constexpr LatLon kI405I110{33.8560, -118.2830};
constexpr LatLon kI405I710{33.8265, -118.2040};
constexpr LatLon kI405I605{33.7835, -118.0925};
constexpr LatLon kI405Us101{34.1580, -118.4690};
constexpr LatLon kI405Ca90{33.9875, -118.3990};
constexpr LatLon kI405I5{34.2880, -118.4620};
constexpr LatLon kI5I710{34.0080, -118.1640};
constexpr LatLon kI5I605{33.9250, -118.0990};
constexpr LatLon kI5Sr110{34.0810, -118.2280};
constexpr LatLon kI5Ca2{34.1110, -118.2530};
constexpr LatLon kI5Sr134{34.1555, -118.2805};
constexpr LatLon kI5Sr170{34.2290, -118.3990};
constexpr LatLon kHollywoodSplit{34.1525, -118.3790};  // US-101 / SR-134 / SR-170
constexpr LatLon kCa2Sr134{34.1460, -118.2300};
constexpr LatLon kCa91I110{33.8725, -118.2830};
constexpr LatLon kCa91I710{33.8690, -118.2005};
constexpr LatLon kCa91I605{33.8760, -118.1040};
constexpr LatLon kCa60I710{34.0370, -118.1750};
constexpr LatLon kCa60I605{34.0280, -118.0540};
constexpr LatLon kPasadenaEnd{34.1480, -118.1575};  // SR-134 meets the foothill freeway

std::vector<Route> MakeRoutes() {
  std::vector<Route> routes;
  // San Diego Freeway, from the county line at the San Gabriel River to the
  // Golden State Freeway in Mission Hills.
  routes.push_back({"405", 'N', 'S', {{
      kI405I605,
      {33.7895, -118.1080},  // Palo Verde Ave
      {33.7993, -118.1240},  // Bellflower Blvd
      {33.8090, -118.1430},  // Lakewood Blvd
      {33.8135, -118.1675},  // Cherry Ave
      {33.8200, -118.1850},  // Atlantic Ave
      kI405I710,
      {33.8305, -118.2230},  // Terminal Island Fwy
      {33.8355, -118.2395},  // Wilmington Ave
      {33.8460, -118.2640},  // Avalon Blvd
      kI405I110,
      {33.8620, -118.2990},  // Normandie Ave
      {33.8660, -118.3090},  // Western Ave
      {33.8725, -118.3275},  // Crenshaw Blvd
      {33.8800, -118.3480},  // Hawthorne Blvd
      {33.8935, -118.3615},  // Inglewood Ave
      {33.9015, -118.3680},  // Rosecrans Ave
      {33.9165, -118.3700},  // El Segundo Blvd
      kI105I405,
      {33.9455, -118.3710},  // Century Blvd
      {33.9600, -118.3750},  // Manchester Ave
      {33.9755, -118.3890},  // La Tijera Blvd
      kI405Ca90,
      {33.9970, -118.4080},  // Culver Blvd
      {34.0080, -118.4240},  // Venice Blvd
      kI10I405,
      {34.0430, -118.4420},  // Santa Monica Blvd
      {34.0582, -118.4459},  // Wilshire Blvd
      {34.0700, -118.4570},  // Sunset Blvd
      {34.0830, -118.4720},  // Getty Center Dr
      {34.1160, -118.4775},  // Skirball Center Dr
      {34.1308, -118.4792},  // Mulholland Dr
      {34.1460, -118.4720},  // Sepulveda Pass
      kI405Us101,
      {34.1720, -118.4690},  // Burbank Blvd
      {34.1865, -118.4700},  // Victory Blvd
      {34.2010, -118.4715},  // Sherman Way
      {34.2215, -118.4720},  // Roscoe Blvd
      {34.2355, -118.4725},  // Nordhoff St
      {34.2570, -118.4720},  // Devonshire St
      {34.2710, -118.4725},  // Ronald Reagan Fwy
      {34.2790, -118.4690},  // Rinaldi St
      kI405I5,
  }}});
  // Santa Monica and San Bernardino Freeways, from the coast at Santa Monica
  // to Claremont, running with the Golden State Freeway for a stretch in Boyle Heights.
  routes.push_back({"010", 'E', 'W', {{
      {34.0135, -118.4915},  // 4th St, Santa Monica
      {34.0195, -118.4850},  // Lincoln Blvd
      {34.0255, -118.4725},  // 20th St
      {34.0270, -118.4560},  // Centinela Ave
      kI10I405,
      {34.0300, -118.4100},  // Overland Ave
      {34.0330, -118.3860},  // Robertson Blvd
      {34.0365, -118.3760},  // La Cienega Blvd
      {34.0385, -118.3665},  // Fairfax Ave
      {34.0380, -118.3440},  // La Brea Ave
      {34.0365, -118.3310},  // Crenshaw Blvd
      {34.0350, -118.3090},  // Western Ave
      {34.0350, -118.2910},  // Vermont Ave
      kI10I110,
      {34.0330, -118.2620},  // Grand Ave
      {34.0280, -118.2510},  // San Pedro St
      {34.0230, -118.2390},  // Alameda St
      {34.0240, -118.2290},  // Santa Fe Ave
      kEastLa,
      kSanBernardinoSplit,
      {34.0520, -118.2020},  // State St
      {34.0600, -118.1850},  // Eastern Ave
      {34.0660, -118.1710},  // Cal State LA
      kI10I710,
      {34.0740, -118.1400},  // Atlantic Blvd
      {34.0775, -118.1200},  // Garfield Ave
      {34.0780, -118.0950},  // Del Mar Ave
      {34.0760, -118.0720},  // Rosemead Blvd
      {34.0750, -118.0330},  // Santa Anita Ave
      kI10I605,
      {34.0720, -117.9530},  // Puente Ave
      {34.0700, -117.9350},  // Sunset Ave
      {34.0690, -117.9150},  // Vincent Ave
      {34.0690, -117.8910},  // Azusa Ave
      {34.0695, -117.8700},  // Citrus Ave
      {34.0720, -117.8460},  // Grand Ave
      {34.0690, -117.8150},  // Kellogg Hill
      {34.0730, -117.7880},  // Fairplex Dr
      {34.0775, -117.7510},  // Garey Ave
      {34.0830, -117.7350},  // Towne Ave
      {34.0870, -117.7160},  // Indian Hill Blvd
  }}});
  // Harbor Freeway and Arroyo Seco Parkway, from San Pedro to Pasadena.
  routes.push_back({"110", 'N', 'S', {{
      {33.7395, -118.2915},  // Gaffey St, San Pedro
      {33.7590, -118.2880},  // Vincent Thomas Bridge
      {33.7900, -118.2850},  // Pacific Coast Hwy
      {33.8090, -118.2860},  // Sepulveda Blvd
      {33.8350, -118.2860},  // Torrance Blvd
      kI405I110,
      kCa91I110,
      {33.8880, -118.2840},  // Redondo Beach Blvd
      {33.9020, -118.2830},  // Rosecrans Ave
      {33.9170, -118.2820},  // El Segundo Blvd
      kI105I110,
      {33.9450, -118.2810},  // Century Blvd
      {33.9600, -118.2800},  // Manchester Ave
      {33.9890, -118.2800},  // Slauson Ave
      {34.0180, -118.2790},  // Exposition Blvd
      {34.0300, -118.2770},  // Adams Blvd
      kI10I110,
      {34.0450, -118.2700},  // Olympic Blvd
      {34.0530, -118.2650},  // Wilshire Blvd
      {34.0570, -118.2580},  // 3rd St
      kFourLevel,
      {34.0680, -118.2420},  // Sunset Blvd
      {34.0720, -118.2350},  // Stadium Way
      kI5Sr110,
      {34.0860, -118.2230},  // Figueroa St tunnels
      {34.0990, -118.2060},  // Avenue 43
      {34.1050, -118.1950},  // Avenue 52
      {34.1100, -118.1870},  // Avenue 60
      {34.1150, -118.1760},  // York Blvd
      {34.1230, -118.1650},  // Orange Grove Ave
      {34.1285, -118.1480},  // Glenarm St, Pasadena
  }}});
  // Century Freeway, from El Segundo to Norwalk.
  routes.push_back({"105", 'E', 'W', {{
      {33.9300, -118.3960},  // Sepulveda Blvd, El Segundo
      {33.9300, -118.3830},  // Nash St
      kI105I405,
      {33.9290, -118.3270},  // Crenshaw Blvd
      {33.9290, -118.2910},  // Vermont Ave
      kI105I110,
      {33.9290, -118.2550},  // Central Ave
      {33.9270, -118.2400},  // Wilmington Ave
      {33.9230, -118.2090},  // Long Beach Blvd
      kI105I710,
      {33.9100, -118.1420},  // Lakewood Blvd
      {33.9080, -118.1250},  // Bellflower Blvd
      kI105I605,
      {33.9070, -118.0900},  // Studebaker Rd
  }}});
  // Long Beach Freeway, from the harbour to Alhambra; the stretch through
  // South Pasadena was never built, and a short piece runs into Pasadena.
  routes.push_back({"710", 'N', 'S', {
      {
          {33.7680, -118.2030},  // Shoreline Dr, Long Beach
          {33.7820, -118.2050},  // Anaheim St
          {33.7900, -118.2055},  // Pacific Coast Hwy
          {33.8050, -118.2060},  // Willow St
          {33.8190, -118.2065},  // Wardlow Rd
          kI405I710,
          {33.8460, -118.2060},  // Del Amo Blvd
          kCa91I710,
          {33.8850, -118.1950},  // Alondra Blvd
          {33.9020, -118.1880},  // Rosecrans Ave
          kI105I710,
          {33.9440, -118.1730},  // Firestone Blvd
          {33.9680, -118.1660},  // Florence Ave
          {33.9860, -118.1650},  // Bandini Blvd
          kI5I710,
          {34.0190, -118.1720},  // Olympic Blvd
          {34.0250, -118.1740},  // Whittier Blvd
          kCa60I710,
          {34.0600, -118.1700},  // Cal State LA
          kI10I710,
          {34.0800, -118.1660},  // Valley Blvd, Alhambra
      },
      {
          {34.1360, -118.1600},  // California Blvd, Pasadena
          kPasadenaEnd,
      },
  }});
  // Hollywood and Ventura Freeways, from the East Los Angeles interchange
  // through downtown and the Cahuenga Pass to Calabasas.
  routes.push_back({"101", 'N', 'S', {{
      kEastLa,
      kSanBernardinoSplit,
      {34.0510, -118.2280},  // Mission Rd
      {34.0555, -118.2360},  // Alameda St
      {34.0575, -118.2410},  // Los Angeles St
      kFourLevel,
      {34.0715, -118.2600},  // Glendale Blvd
      {34.0790, -118.2780},  // Silver Lake Blvd
      {34.0850, -118.2910},  // Vermont Ave
      {34.0900, -118.3000},  // Santa Monica Blvd
      {34.0960, -118.3090},  // Western Ave
      {34.0995, -118.3230},  // Gower St
      {34.1090, -118.3350},  // Highland Ave
      {34.1170, -118.3420},  // Hollywood Bowl
      {34.1330, -118.3520},  // Barham Blvd
      {34.1390, -118.3610},  // Universal City
      kHollywoodSplit,
      {34.1560, -118.3960},  // Laurel Canyon Blvd
      {34.1555, -118.4130},  // Coldwater Canyon Ave
      {34.1560, -118.4320},  // Woodman Ave
      {34.1570, -118.4480},  // Van Nuys Blvd
      kI405Us101,
      {34.1630, -118.5030},  // Balboa Blvd
      {34.1680, -118.5360},  // Reseda Blvd
      {34.1690, -118.5520},  // Tampa Ave
      {34.1715, -118.5700},  // Winnetka Ave
      {34.1720, -118.5890},  // De Soto Ave
      {34.1690, -118.6050},  // Topanga Canyon Blvd
      {34.1660, -118.6250},  // Fallbrook Ave
      {34.1590, -118.6450},  // Mulholland Dr
      {34.1550, -118.6560},  // Parkway Calabasas
      {34.1520, -118.6700},  // Las Virgenes Rd
  }}});
  // Artesia Freeway, from Gardena to the county line at Coyote Creek.
  routes.push_back({"091", 'E', 'W', {{
      {33.8730, -118.2915},  // Vermont Ave
      kCa91I110,
      {33.8725, -118.2650},  // Avalon Blvd
      {33.8720, -118.2380},  // Wilmington Ave
      kCa91I710,
      {33.8710, -118.1850},  // Atlantic Ave
      {33.8735, -118.1680},  // Cherry Ave
      {33.8740, -118.1430},  // Lakewood Blvd
      {33.8750, -118.1250},  // Bellflower Blvd
      kCa91I605,
      {33.8755, -118.0790},  // Pioneer Blvd
      {33.8730, -118.0600},  // Bloomfield Ave
      {33.8660, -118.0330},  // Valley View Ave
  }}});
  // Santa Ana and Golden State Freeways, from the county line at La Mirada
  // to Sylmar.
  routes.push_back({"005", 'N', 'S', {{
      {33.8745, -118.0330},  // Valley View Ave
      {33.8860, -118.0480},  // Alondra Blvd
      {33.9100, -118.0710},  // Firestone Blvd, Norwalk
      kI5I605,
      {33.9380, -118.1170},  // Florence Ave, Downey
      {33.9480, -118.1280},  // Lakewood Blvd
      {33.9560, -118.1390},  // Paramount Blvd
      {33.9790, -118.1500},  // Slauson Ave
      {33.9960, -118.1560},  // Garfield Ave
      kI5I710,
      {34.0150, -118.1800},  // Washington Blvd
      {34.0220, -118.1940},  // Indiana St
      {34.0270, -118.2080},  // Soto St
      kEastLa,
      kSanBernardinoSplit,
      {34.0540, -118.2140},  // Mission Rd
      {34.0660, -118.2240},  // Main St
      kI5Sr110,
      {34.0950, -118.2420},  // Stadium Way
      kI5Ca2,
      {34.1260, -118.2650},  // Los Feliz Blvd
      {34.1400, -118.2750},  // Griffith Park
      kI5Sr134,
      {34.1790, -118.3050},  // Olive Ave, Burbank
      {34.1870, -118.3150},  // Burbank Blvd
      {34.1950, -118.3280},  // Buena Vista St
      {34.2010, -118.3400},  // Hollywood Way
      {34.2150, -118.3700},  // Sunland Blvd
      kI5Sr170,
      {34.2510, -118.4200},  // Osborne St
      {34.2660, -118.4400},  // Paxton St
      kI405I5,
      {34.2990, -118.4720},  // San Fernando Mission Blvd
      {34.3070, -118.4810},  // Foothill Fwy
  }}});
  // Glendale Freeway, from Silver Lake to La Canada Flintridge.
  routes.push_back({"002", 'N', 'S', {{
      {34.0975, -118.2610},  // Glendale Blvd
      kI5Ca2,
      {34.1300, -118.2410},  // Glenhurst
      kCa2Sr134,
      {34.1660, -118.2260},  // Mountain St
      {34.1930, -118.2070},  // Verdugo Blvd
      {34.2040, -118.1990},  // Foothill Fwy, La Canada Flintridge
  }}});
  // Pomona Freeway, from the East Los Angeles interchange to Pomona.
  routes.push_back({"060", 'E', 'W', {{
      kEastLa,
      {34.0290, -118.2000},  // Indiana St
      kCa60I710,
      {34.0380, -118.1520},  // Atlantic Blvd
      {34.0360, -118.1300},  // Garfield Ave
      {34.0360, -118.1050},  // Paramount Blvd
      {34.0340, -118.0950},  // San Gabriel Blvd
      {34.0300, -118.0750},  // Rosemead Blvd
      kCa60I605,
      {34.0250, -118.0400},  // Crossroads Pkwy
      {34.0150, -118.0000},  // 7th Ave, Hacienda Heights
      {34.0050, -117.9640},  // Hacienda Blvd
      {34.0000, -117.9230},  // Azusa Ave
      {33.9990, -117.9060},  // Fullerton Rd
      {34.0020, -117.8880},  // Nogales St
      {34.0080, -117.8630},  // Fairway Dr
      {34.0090, -117.8380},  // Orange Fwy
      {34.0160, -117.8120},  // Diamond Bar Blvd
      {34.0300, -117.7850},  // Phillips Ranch Rd
      {34.0380, -117.7600},  // Pomona
      {34.0390, -117.7350},  // Chino Valley Fwy
      {34.0370, -117.7220},  // Reservoir St
  }}});
  // Marina Freeway, from Marina del Rey to Culver City.
  routes.push_back({"090", 'E', 'W', {{
      {33.9855, -118.4380},  // Lincoln Blvd
      {33.9870, -118.4200},  // Culver Blvd
      kI405Ca90,
      {33.9890, -118.3870},  // Slauson Ave
  }}});
  // Hollywood Freeway north of the split, to Sun Valley.
  routes.push_back({"170", 'N', 'S', {{
      kHollywoodSplit,
      {34.1650, -118.3880},  // Magnolia Blvd
      {34.1720, -118.3890},  // Burbank Blvd
      {34.1860, -118.3880},  // Victory Blvd
      {34.2010, -118.3900},  // Sherman Way
      {34.2160, -118.3930},  // Roscoe Blvd
      kI5Sr170,
  }}});
  // Ventura Freeway east of the split, through Burbank and Glendale to Pasadena.
  routes.push_back({"134", 'E', 'W', {{
      kHollywoodSplit,
      {34.1520, -118.3650},  // Lankershim Blvd
      {34.1540, -118.3520},  // Cahuenga Blvd
      {34.1540, -118.3350},  // Hollywood Way
      {34.1545, -118.3170},  // Buena Vista St
      {34.1545, -118.3000},  // Alameda Ave
      kI5Sr134,
      {34.1510, -118.2550},  // Brand Blvd, Glendale
      {34.1490, -118.2450},  // Glendale Ave
      kCa2Sr134,
      {34.1430, -118.2160},  // Harvey Dr
      {34.1425, -118.2000},  // Figueroa St, Eagle Rock
      {34.1450, -118.1700},  // San Rafael Ave
      kPasadenaEnd,
  }}});
  // San Gabriel River Freeway, from Seal Beach to Duarte.
  routes.push_back({"605", 'N', 'S', {{
      kI405I605,
      {33.8030, -118.0930},  // Katella Ave
      {33.8310, -118.0950},  // Carson St
      {33.8460, -118.0980},  // Del Amo Blvd
      {33.8600, -118.1010},  // South St
      kCa91I605,
      {33.8880, -118.1040},  // Alondra Blvd
      kI105I605,
      {33.9150, -118.1020},  // Firestone Blvd
      kI5I605,
      {33.9390, -118.0950},  // Telegraph Rd
      {33.9620, -118.0880},  // Slauson Ave
      {33.9810, -118.0760},  // Washington Blvd
      {34.0090, -118.0660},  // Beverly Blvd
      kCa60I605,
      {34.0440, -118.0300},  // Peck Rd
      kI10I605,
      {34.0820, -117.9950},  // Ramona Blvd
      {34.1060, -117.9880},  // Lower Azusa Rd
      {34.1160, -117.9830},  // Live Oak Ave
      {34.1350, -117.9760},  // Foothill Fwy, Duarte
  }}});
  return routes;
}

}  // namespace

const std::vector<Route>& Routes() {
  static const std::vector<Route> routes = MakeRoutes();
  return routes;
}

const std::vector<Place>& Places() {
  static const std::vector<Place> places = {
      {"Santa Monica", {34.0195, -118.4912}},
      {"Venice", {33.9850, -118.4695}},
      {"Marina del Rey", {33.9800, -118.4517}},
      {"Westwood", {34.0635, -118.4455}},
      {"Culver City", {34.0211, -118.3965}},
      {"Inglewood", {33.9617, -118.3531}},
      {"LAX", {33.9425, -118.4081}},
      {"El Segundo", {33.9192, -118.4165}},
      {"Hawthorne", {33.9164, -118.3526}},
      {"Torrance", {33.8358, -118.3406}},
      {"Redondo Beach", {33.8492, -118.3884}},
      {"Palos Verdes", {33.7866, -118.3740}},
      {"San Pedro", {33.7361, -118.2922}},
      {"Carson", {33.8317, -118.2820}},
      {"Gardena", {33.8883, -118.3090}},
      {"Compton", {33.8958, -118.2201}},
      {"Long Beach", {33.7701, -118.1937}},
      {"Lakewood", {33.8536, -118.1340}},
      {"Downey", {33.9401, -118.1332}},
      {"Norwalk", {33.9022, -118.0817}},
      {"Whittier", {33.9792, -118.0328}},
      {"Downtown", {34.0522, -118.2437}},
      {"Hollywood", {34.0928, -118.3287}},
      {"Beverly Hills", {34.0736, -118.4004}},
      {"Glendale", {34.1425, -118.2551}},
      {"Burbank", {34.1808, -118.3090}},
      {"Pasadena", {34.1478, -118.1445}},
      {"Alhambra", {34.0953, -118.1270}},
      {"Monterey Park", {34.0625, -118.1228}},
      {"El Monte", {34.0686, -118.0276}},
      {"West Covina", {34.0686, -117.9390}},
      {"Pomona", {34.0551, -117.7500}},
      {"Diamond Bar", {34.0286, -117.8103}},
      {"Van Nuys", {34.1867, -118.4490}},
      {"Sherman Oaks", {34.1511, -118.4490}},
      {"Encino", {34.1592, -118.5012}},
      {"Woodland Hills", {34.1683, -118.6059}},
      {"North Hollywood", {34.1870, -118.3813}},
      {"San Fernando", {34.2819, -118.4390}},
      {"Pacific Palisades", {34.0481, -118.5265}},
  };
  return places;
}

}  // namespace mapdata
