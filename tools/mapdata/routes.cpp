#include "tools/mapdata/routes.h"

namespace mapdata {

const std::vector<StationGroup>& StationGroups() {
  // Read off the list: each group's first station and the road its
  // stations follow; the direction of a pair is checked against the rule
  // that traffic keeps right.
  static const std::vector<StationGroup> groups = {
      // District 7: Los Angeles and Ventura counties.
      // Glendale Freeway
      {767494, "002", 'N'},
      {767495, "002", 'S'},
      // Golden State and Santa Ana Freeways
      {762347, "005", 'N'},
      {762398, "005", 'S'},
      // Santa Monica and San Bernardino Freeways
      {759257, "010", 'E'},
      {759259, "010", 'W'},
      // Antelope Valley Freeway, north of the region
      {764262, "014", 'N'},
      {775511, "014", 'S'},
      // Moorpark Freeway, west of the region
      {771253, "023", 'N'},
      {771254, "023", 'S'},
      // Vincent Thomas Bridge
      {772421, "047", 'E'},
      {775763, "047", 'W'},
      // Orange Freeway
      {774826, "057", 'N'},
      {774827, "057", 'S'},
      // Pomona Freeway
      {717262, "060", 'E'},
      {764418, "060", 'W'},
      // Chino Valley Freeway
      {767166, "071", 'N'},
      {716271, "071", 'S'},
      // Artesia Freeway
      {716272, "091", 'E'},
      {764425, "091", 'W'},
      // Hollywood and Ventura Freeways
      {773023, "101", 'N'},
      {773062, "101", 'S'},
      // Century Freeway
      {760046, "105", 'E'},
      {716402, "105", 'W'},
      // Harbor Freeway and Arroyo Seco Parkway
      {763498, "110", 'N'},
      {775752, "110", 'S'},
      // Simi Valley Freeway
      {760686, "118", 'E'},
      {717554, "118", 'W'},
      // Ventura Freeway
      {761016, "134", 'E'},
      {773939, "134", 'W'},
      // Hollywood Freeway
      {764106, "170", 'N'},
      {764101, "170", 'S'},
      // Foothill Freeway
      {770599, "210", 'E'},
      {770598, "210", 'W'},
      // San Diego Freeway
      {771826, "405", 'N'},
      {771825, "405", 'S'},
      // San Gabriel River Freeway
      {717831, "605", 'N'},
      {717832, "605", 'S'},
      // Long Beach Freeway
      {772689, "710", 'N'},
      {772711, "710", 'S'},
      // District 8: San Bernardino and Riverside counties.
      // San Bernardino Freeway
      {801232, "010", 'E'},
      {801230, "010", 'W'},
      // Ontario and Temecula Valley Freeways
      {816994, "015", 'N'},
      {817737, "015", 'S'},
      // Moreno Valley Freeway
      {809912, "060", 'E'},
      {825668, "060", 'W'},
      // Chino Valley Freeway
      {812588, "071", 'N'},
      {812586, "071", 'S'},
      // Riverside Freeway
      {823180, "091", 'E'},
      {801418, "091", 'W'},
      // Foothill Freeway
      {809294, "210", 'E'},
      {826061, "210", 'W'},
      // Escondido Freeway
      {822409, "215", 'N'},
      {822356, "215", 'S'},
      // District 12: Orange County.
      // Santa Ana and San Diego Freeways
      {1204198, "005", 'N'},
      {1204193, "005", 'S'},
      // Garden Grove Freeway
      {1202590, "022", 'E'},
      {1202574, "022", 'W'},
      // Costa Mesa Freeway
      {1203021, "055", 'N'},
      {1203016, "055", 'S'},
      // Orange Freeway
      {1211907, "057", 'N'},
      {1211954, "057", 'S'},
      // San Joaquin Hills toll road
      {1210440, "073", 'N'},
      {1210441, "073", 'S'},
      // Riverside Freeway
      {1203495, "091", 'E'},
      {1203481, "091", 'W'},
      // Laguna Freeway
      {1220745, "133", 'N'},
      {1220816, "133", 'S'},
      // Imperial Highway
      {1220561, "090", 'E'},
      {1220579, "090", 'W'},
      // Foothill and Eastern toll roads
      {1209531, "241", 'N'},
      {1218990, "241", 'S'},
      // Eastern toll road
      {1212281, "261", 'N'},
      {1212282, "261", 'S'},
      // San Diego Freeway
      {1211066, "405", 'N'},
      {1201118, "405", 'S'},
      // San Gabriel River Freeway
      {1219551, "605", 'N'},
      {1219560, "605", 'S'},
  };
  return groups;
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
      {"La Canada Flintridge", {34.2067, -118.2003}},
      {"Arcadia", {34.1397, -118.0353}},
      {"Azusa", {34.1336, -117.9076}},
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
      {"Chatsworth", {34.2572, -118.6012}},
      {"North Hollywood", {34.1870, -118.3813}},
      {"San Fernando", {34.2819, -118.4390}},
      {"Pacific Palisades", {34.0481, -118.5265}},
      {"Seal Beach", {33.7414, -118.1048}},
      {"Buena Park", {33.8675, -117.9981}},
      {"Fullerton", {33.8704, -117.9242}},
      {"Yorba Linda", {33.8886, -117.8131}},
      {"Anaheim", {33.8366, -117.9143}},
      {"Garden Grove", {33.7743, -117.9380}},
      {"Orange", {33.7879, -117.8531}},
      {"Santa Ana", {33.7455, -117.8677}},
  };
  return places;
}

}  // namespace mapdata
