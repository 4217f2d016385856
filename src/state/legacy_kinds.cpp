/*
 * Turns the visualisation choice of a state record, either a name or an old numeric index, into
 * the one name the settings use.
 */
#include "state/legacy_kinds.h"

#include "settings/screen_kind.h"
#include "state/persisted.h"

namespace nuvra {

// The position is the stored number, so names must keep their places: 0 is "random", 8 is "tunnel"
// and 139 is "saturnIce". Inserting or sorting would change what old files show, and fewer than
// 140 names would leave null pointers at the end.
const std::array<const char*, 140> kLegacyVisualKinds = {
    "random", "bars", "barsFire", "barsIce", "scope", "scopeGlow", "waterfall", "sonogram",
    "tunnel", "vortex",
    "well", "blackHole", "wormhole", "hyperspace", "ribbon", "ribbonTriple", "spiral", "snail",
    "rose", "rose12",
    "kaleido", "kaleidoGlass", "snowflake", "mandala", "moire", "moireTunnel", "lattice",
    "latticeBreath", "sphere", "spherePlasma",
    "mesh", "meshNeon", "stars", "logo", "logoWave", "logoTunnel", "fire", "pentagram",
    "pentagramCold", "plasma",
    "plasmaLava", "blobs", "lavaLamp", "sparks", "fireworks", "rain", "rainAmber", "aurora",
    "auroraViolet", "silk",
    "silkEmber", "julia", "juliaFire", "juliaOcean", "polytunnel", "polytunnelHex",
    "polytunnelTri", "attractor", "attractorKaleido", "attractorGold",
    "interference", "interferenceDuo", "interferenceLava", "menger", "mengerEmber", "mengerIce",
    "terrain", "terrainDusk", "terrainIce", "orb",
    "orbMolten", "orbFrost", "city", "cityEmber", "cityIce", "cityNight", "laser", "laserEmber",
    "laserIce", "smoke",
    "smokeEmber", "smokeIce", "pillars", "pillarsEmber", "pillarsIce", "halo", "haloEmber",
    "haloIce", "fireBlue", "planet",
    "planetEmber", "planetIce", "crystal", "crystalEmber", "crystalIce", "eclipse",
    "eclipseEmber", "eclipseIce", "disc", "discEmber",
    "discIce", "pulse", "pulseEmber", "pulseIce", "mesh3", "mesh3Ember", "mesh3Ice", "fan",
    "fanEmber", "fanIce",
    "scribble", "scribbleEmber", "scribbleIce", "ribbonWater", "ribbonWaterEmber",
    "ribbonWaterIce", "wavemesh", "wavemeshEmber", "wavemeshIce", "lowpoly",
    "lowpolyEmber", "lowpolyIce", "globe", "globeEmber", "globeIce", "tiles", "tilesEmber",
    "tilesIce", "hud", "hudEmber",
    "hudIce", "wirering", "wireringEmber", "wireringIce", "galaxy", "galaxyEmber", "galaxyIce",
    "saturn", "saturnEmber", "saturnIce",
};

// A malformed name does not end the search; the index is still tried. Without a usable name, kind
// 8 gives "tunnel", while 200 lies past the table and gives "random". A record with neither key
// has kind 0, which is "random" too.
std::string resolve_screen_kind(const Persisted& p) {
  if (p.screen && is_valid_screen_kind(*p.screen)) return *p.screen;
  if (p.kind < kLegacyVisualKinds.size()) return kLegacyVisualKinds[p.kind];
  return "random";
}

}  // namespace nuvra
