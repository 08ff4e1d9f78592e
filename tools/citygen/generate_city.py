#!/usr/bin/env python3
"""Writes resources/City/Layout.json, the one authored city of Velmora.

Deterministic: the same script always writes the same file (fixed seed, no clock, sorted
output). The committed JSON is the truth; run this only to change the city, then run the
layout test (tests/content/CityLayoutTest) to prove the new file sound.

    python3 tools/citygen/generate_city.py [output.json]

World units are metres; +X east, +Z north, headings in degrees with 0 facing +Z.
"""
import heapq
import json
import math
import random
import sys
from pathlib import Path

SEED = 1931
rng = random.Random(SEED)

# Street grid. Column 6 and 7 are the two river banks; bridges join them on a few rows.
XS = [-460, -366, -262, -160, -60, 40, 110, 230, 322, 410]
ZS = [-460, -352, -258, -160, -60, 40, 146, 240, 348, 460]
RIVER_W, RIVER_E = 150.0, 190.0
BRIDGE_ROWS = [0, 2, 5, 8, 9]
BRIDGE_X = (138.0, 202.0)
BRIDGE_Y = 3.0
RAIL_X = 370.0
RAIL_Y = 8.0
RAIL_HALF = 5.0  # keep-out half width of the viaduct for buildings
HARBOUR = (440.0, -120.0)  # water east of x, north of z
BOUNDS = (-520.0, 520.0)
KERB = 0.15

COL_NAMES = ["Ring Road", "Linden Street", "Weaver Street", "Mill Lane", "Central Boulevard",
             "Chapel Street", "River Walk", "Foundry Road", "Crane Street", "Ring Road"]
ROW_NAMES = ["Ring Road", "Orchard Street", "Bridge Street", "Tanner Lane", "Market Street",
             "Grand Avenue", "Elm Street", "Lantern Lane", "Harbour Street", "Ring Road"]

DISTRICTS = [  # index = free-roam area index
    ("Downtown", (-210, -110, 130, 190)),
    ("Old Town", (-210, 190, 130, 520)),
    ("Westfield", (-520, -110, -210, 520)),
    ("Southgate", (-520, -520, -210, -110)),
    ("Market Quarter", (-210, -520, 130, -110)),
    ("Ironworks", (130, -520, 520, 90)),
    ("Harbour", (130, 90, 520, 520)),
]


def r2(v):
    return round(float(v), 2)


def rect(x0, z0, x1, z1):
    return [[r2(x0), r2(z0)], [r2(x1), r2(z0)], [r2(x1), r2(z1)], [r2(x0), r2(z1)]]


def district_of(x, z):
    for i, (_, (x0, z0, x1, z1)) in enumerate(DISTRICTS):
        if x0 <= x < x1 and z0 <= z < z1:
            return i
    return -1


class City:
    def __init__(self):
        self.nodes = []  # [x, y, z]
        self.edges = []  # dicts
        self.grid = {}   # (i, j) -> node id
        self.adj = {}    # node -> [(edge id, other node)]

    def node(self, x, y, z):
        self.nodes.append([r2(x), r2(y), r2(z)])
        return len(self.nodes) - 1

    def edge(self, a, b, name, width=10.0, fwd=1, back=1, kind="street", structure="ground",
             sidewalk=3.0):
        e = {"id": len(self.edges), "from": a, "to": b, "lanesForward": fwd, "lanesBackward": back,
             "width": width, "sidewalk": sidewalk, "kind": kind, "structure": structure,
             "name": name}
        self.edges.append(e)
        self.adj.setdefault(a, []).append((e["id"], b))
        self.adj.setdefault(b, []).append((e["id"], a))
        return e["id"]

    def pos(self, n):
        return self.nodes[n]

    def allowed(self, eid, a):
        """True when the edge may be driven starting from node a."""
        e = self.edges[eid]
        return e["from"] == a or e["lanesBackward"] > 0

    def shortest(self, a, b):
        """Node path a -> b along allowed directions (Dijkstra)."""
        dist = {a: 0.0}
        prev = {}
        heap = [(0.0, a)]
        while heap:
            d, v = heapq.heappop(heap)
            if v == b:
                break
            if d > dist[v]:
                continue
            for eid, w in self.adj.get(v, []):
                if not self.allowed(eid, v):
                    continue
                nd = d + length(self.pos(v), self.pos(w))
                if nd < dist.get(w, 1e30):
                    dist[w] = nd
                    prev[w] = (v, eid)
                    heapq.heappush(heap, (nd, w))
        if b not in dist:
            raise RuntimeError(f"no route {a} -> {b}")
        path = [b]
        while path[-1] != a:
            path.append(prev[path[-1]][0])
        return path[::-1]

    def edge_between(self, a, b):
        for eid, w in self.adj[a]:
            if w == b:
                return eid
        raise KeyError((a, b))


def length(p, q):
    return math.hypot(q[0] - p[0], q[2] - p[2])


# Grid lines that are not plain two-way streets: (width, lanes forward, lanes backward, kind,
# reversed). Reversed one-way roads run towards lower x or z.
SPECIAL_COLS = {0: (14.0, 2, 2, "ring", False), 9: (14.0, 2, 2, "ring", False),
                4: (14.0, 2, 2, "avenue", False),
                3: (8.0, 2, 0, "street", False),   # one way north
                5: (8.0, 2, 0, "street", True)}    # one way south
SPECIAL_ROWS = {0: (14.0, 2, 2, "ring", False), 9: (14.0, 2, 2, "ring", False),
                5: (14.0, 2, 2, "avenue", False),
                3: (8.0, 2, 0, "street", False),   # one way east
                7: (8.0, 2, 0, "street", True)}    # one way west
PLAIN = (10.0, 1, 1, "street", False)


def road_style(i, j, vertical):
    """(name, width, lanes forward, lanes backward, kind, reversed) of a grid road."""
    if vertical:
        return (COL_NAMES[i],) + SPECIAL_COLS.get(i, PLAIN)
    return (ROW_NAMES[j],) + SPECIAL_ROWS.get(j, PLAIN)


def build_roads(c):
    for j, z in enumerate(ZS):
        for i, x in enumerate(XS):
            c.grid[(i, j)] = c.node(x, 0.0, z)
    for j in range(len(ZS)):
        for i in range(len(XS) - 1):
            name, w, f, b, kind, rev = road_style(i, j, False)
            a, z = c.grid[(i, j)], c.grid[(i + 1, j)]
            if rev:
                a, z = z, a
            if i == 6:
                if j not in BRIDGE_ROWS:
                    continue
                # Ramp up, deck over the river, ramp down.
                y = ZS[j]
                west = c.node(BRIDGE_X[0], BRIDGE_Y, y)
                east = c.node(BRIDGE_X[1], BRIDGE_Y, y)
                chain = [c.grid[(6, j)], west, east, c.grid[(7, j)]]
                if rev:
                    chain.reverse()
                for k in range(3):
                    c.edge(chain[k], chain[k + 1], name, w, f, b, kind,
                           "bridge" if k == 1 else "ground", 2.0 if k == 1 else 3.0)
                continue
            c.edge(a, z, name, w, f, b, kind)
    for i in range(len(XS)):
        for j in range(len(ZS) - 1):
            name, w, f, b, kind, rev = road_style(i, j, True)
            a, z = c.grid[(i, j)], c.grid[(i, j + 1)]
            if rev:
                a, z = z, a
            c.edge(a, z, name, w, f, b, kind)


def cell_outline(c, i, j):
    """The lot of cell (i, j) inside its four sidewalks: x0, z0, x1, z1."""
    def side(a, b):
        e = c.edges[c.edge_between(a, b)]
        return e["width"] / 2 + e["sidewalk"]
    g = c.grid
    west = side(g[(i, j)], g[(i, j + 1)])
    east = side(g[(i + 1, j)], g[(i + 1, j + 1)])
    south = side(g[(i, j)], g[(i + 1, j)])
    north = side(g[(i, j + 1)], g[(i + 1, j + 1)])
    return XS[i] + west, ZS[j] + south, XS[i + 1] - east, ZS[j + 1] - north


STYLE_BY_DISTRICT = {
    0: [("tower", 0.55), ("office", 1.0)],
    1: [("shop", 0.5), ("apartment", 1.0)],
    2: [("apartment", 0.6), ("house", 1.0)],
    3: [("house", 1.0)],
    4: [("shop", 0.6), ("office", 1.0)],
    5: [("warehouse", 0.55), ("factory", 1.0)],
    6: [("warehouse", 0.6), ("office", 1.0)],
}
LOT = {"tower": 2, "office": 3, "shop": 4, "apartment": 3, "house": 4, "warehouse": 2, "factory": 2}


def pick_style(d):
    r = rng.random()
    for name, upto in STYLE_BY_DISTRICT[d]:
        if r <= upto:
            return name
    return STYLE_BY_DISTRICT[d][-1][0]


def height_for(style, cx, cz):
    centre = math.hypot(cx - (-10.0), cz - 90.0)
    if style == "tower":
        return r2(max(45.0, 130.0 - centre * 0.35) * rng.uniform(0.75, 1.1))
    ranges = {"office": (22, 45), "shop": (7, 14), "apartment": (14, 26), "house": (6, 9),
              "warehouse": (8, 13), "factory": (12, 20)}
    lo, hi = ranges[style]
    return r2(rng.uniform(lo, hi))


def fill_lots(x0, z0, x1, z1, style, d, keepout=None):
    """Buildings on a grid of lots inside a rectangle; keepout is an x band left free."""
    out = []
    n = LOT[style]
    nx = nz = n
    lw, lz = (x1 - x0) / nx, (z1 - z0) / nz
    for a in range(nx):
        for b in range(nz):
            # Inner lots of a small-lot block stay open as yards and courtyards.
            if n >= 3 and 0 < a < nx - 1 and 0 < b < nz - 1 and rng.random() < 0.7:
                continue
            if rng.random() < 0.08:
                continue
            lx0, lz0 = x0 + a * lw, z0 + b * lz
            inset = 1.5 if style not in ("house",) else 3.0
            bx0 = lx0 + inset + rng.uniform(0, 1.5)
            bz0 = lz0 + inset + rng.uniform(0, 1.5)
            bx1 = lx0 + lw - inset - rng.uniform(0, 1.5)
            bz1 = lz0 + lz - inset - rng.uniform(0, 1.5)
            if keepout and bx1 > keepout[0] and bx0 < keepout[1]:
                continue
            if bx1 - bx0 < 5 or bz1 - bz0 < 5:
                continue
            s = style if n != 2 or rng.random() > 0.15 else pick_style(d)
            out.append({"footprint": rect(bx0, bz0, bx1, bz1),
                        "height": height_for(s, (bx0 + bx1) / 2, (bz0 + bz1) / 2), "style": s})
    return out


def scatter_trees(x0, z0, x1, z1, spacing, margin=3.0):
    trees = []
    x = x0 + margin
    while x < x1 - margin:
        z = z0 + margin
        while z < z1 - margin:
            if rng.random() < 0.75:
                trees.append([r2(x + rng.uniform(-2, 2)), r2(z + rng.uniform(-2, 2))])
            z += spacing
        x += spacing
    return trees


PARKS = {(1, 1): "Southgate Green", (1, 7): "Westfield Park", (2, 6): "Linden Park",
         (3, 3): "Tanner Gardens", (8, 7): "Harbour Green"}
PLAZAS = {(4, 5): "Civic Plaza", (4, 7): "Town Square", (4, 2): "Market Square",
          (7, 4): "Foundry Yard"}


def build_blocks(c, areas):
    blocks = []
    for j in range(len(ZS) - 1):
        for i in range(len(XS) - 1):
            if i == 6:
                continue  # the river corridor
            x0, z0, x1, z1 = cell_outline(c, i, j)
            cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
            d = district_of(cx, cz)
            if (i, j) in PARKS or (i, j) in PLAZAS:
                kind = "park" if (i, j) in PARKS else "plaza"
                name = PARKS.get((i, j)) or PLAZAS[(i, j)]
                trees = scatter_trees(x0, z0, x1, z1, 9.0 if kind == "park" else 22.0)
                if kind == "plaza":
                    trees = [t for t in trees if abs(t[0] - cx) > 15 or abs(t[1] - cz) > 15]
                areas.append({"id": len(areas), "kind": kind, "name": name,
                              "outline": rect(x0, z0, x1, z1), "trees": trees})
                continue
            style = pick_style(d)
            keep = (RAIL_X - RAIL_HALF, RAIL_X + RAIL_HALF) if XS[i] < RAIL_X < XS[i + 1] else None
            blocks.append({"id": len(blocks), "outline": rect(x0, z0, x1, z1),
                           "buildings": fill_lots(x0, z0, x1, z1, style, d, keep)})
    # Riverside parks on both banks, between the bridge rows.
    g = c.grid

    def row_margin(j):
        e = c.edges[c.edge_between(g[(6, j)], g[(5, j)])]
        return e["width"] / 2 + e["sidewalk"] + 2.0
    w = c.edges[c.edge_between(g[(6, 0)], g[(6, 1)])]
    e = c.edges[c.edge_between(g[(7, 0)], g[(7, 1)])]
    west = (XS[6] + w["width"] / 2 + w["sidewalk"], RIVER_W - 14.0)
    east = (RIVER_E + 14.0, XS[7] - e["width"] / 2 - e["sidewalk"])
    for k in range(len(BRIDGE_ROWS) - 1):
        ja, jb = BRIDGE_ROWS[k], BRIDGE_ROWS[k + 1]
        z0, z1 = ZS[ja] + row_margin(ja), ZS[jb] - row_margin(jb)
        for side, (a, b) in (("West", west), ("East", east)):
            areas.append({"id": len(areas), "kind": "park", "name": f"Riverside {side} {k + 1}",
                          "outline": rect(a, z0, b, z1), "trees": scatter_trees(a, z0, b, z1, 10.0, 2.0)})
    # The dock yard south of the harbour basin, outside the ring.
    ring = c.edges[c.edge_between(c.grid[(9, 0)], c.grid[(9, 1)])]
    dx0 = XS[9] + ring["width"] / 2 + ring["sidewalk"]
    blocks.append({"id": len(blocks), "outline": rect(dx0, -512, 515, HARBOUR[1] - 4),
                   "buildings": fill_lots(dx0, -512, 515, HARBOUR[1] - 4, "warehouse", 5)})
    # The quay between the ring and the harbour basin.
    areas.append({"id": len(areas), "kind": "plaza", "name": "Harbour Quay",
                  "outline": rect(dx0, HARBOUR[1] + 2, HARBOUR[0] - 1, 512), "trees": []})
    return blocks


def water():
    pts_w, pts_e = [], []
    z = -560.0
    while z <= 560.0:
        off = 7.0 * math.sin(z / 140.0)
        pts_w.append([r2(RIVER_W + off), r2(z)])
        pts_e.append([r2(RIVER_E + off), r2(z)])
        z += 40.0
    river = pts_w + pts_e[::-1]
    return [{"name": "River Vel", "outline": river, "level": -2.0},
            {"name": "Harbour Basin", "outline": rect(HARBOUR[0], HARBOUR[1], 560, 560), "level": -2.0}]


def rail():
    zs = [-560.0] + [(ZS[j] + ZS[j + 1]) / 2 for j in range(len(ZS) - 1)] + [560.0]
    return [{"name": "Harbour Line", "width": 8.0,
             "points": [[RAIL_X, RAIL_Y, r2(z)] for z in zs]}]


def right_of(dx, dz):
    return dz, -dx


def heading(dx, dz):
    return r2(math.degrees(math.atan2(dx, dz)) % 360.0)


def edge_frame(c, eid):
    e = c.edges[eid]
    a, b = c.pos(e["from"]), c.pos(e["to"])
    L = length(a, b)
    dx, dz = (b[0] - a[0]) / L, (b[2] - a[2]) / L
    return e, a, b, L, dx, dz


def at(a, b, t):
    return [a[k] + (b[k] - a[k]) * t for k in range(3)]


def kerb_point(c, eid, t, side):
    """A sidewalk point beside an edge (side +1 right of from->to, -1 left), facing the road."""
    e, a, b, L, dx, dz = edge_frame(c, eid)
    rx, rz = right_of(dx, dz)
    p = at(a, b, t)
    off = e["width"] / 2 + min(1.2, e["sidewalk"] / 2)
    pos = [r2(p[0] + rx * off * side), r2(p[1] + KERB), r2(p[2] + rz * off * side)]
    return pos, heading(-rx * side, -rz * side)


def lane_point(c, eid, t, forward, lane):
    e, a, b, L, dx, dz = edge_frame(c, eid)
    rx, rz = right_of(dx, dz)
    w = e["width"] / (e["lanesForward"] + e["lanesBackward"])
    if forward:
        off = -e["width"] / 2 + (e["lanesBackward"] + lane + 0.5) * w
    else:
        off = -e["width"] / 2 + (e["lanesBackward"] - lane - 0.5) * w
    p = at(a, b, t)
    return [r2(p[0] + rx * off), r2(p[1]), r2(p[2] + rz * off)]


def usable(c, eid, min_len=60.0):
    e, a, b, L, *_ = edge_frame(c, eid)
    return e["structure"] == "ground" and L >= min_len and a[1] == 0.0 and b[1] == 0.0


def build_points(c, areas):
    pickups, destinations, spawns, markers = [], [], [], []
    edges = [e["id"] for e in c.edges if usable(c, e["id"])]
    for k, eid in enumerate(edges):
        e, a, b, *_ = edge_frame(c, eid)
        if k % 2 == 0:
            side = 1 if (k // 2) % 2 == 0 else -1
            if e["kind"] == "ring":
                side = 1 if inner_side(c, eid) > 0 else -1
            pos, face = kerb_point(c, eid, 0.35, side)
            pickups.append({"id": len(pickups), "pos": pos, "facing": face, "edge": eid})
        if k % 3 == 1:
            side = -1 if k % 2 == 0 else 1
            if e["kind"] == "ring":
                side = 1 if inner_side(c, eid) > 0 else -1
            pos, _ = kerb_point(c, eid, 0.7, side)
            d = district_of(pos[0], pos[2])
            destinations.append({"id": len(destinations), "name": f"{e['name']}, {DISTRICTS[d][0]}",
                                 "pos": pos, "edge": eid})
    # Two free-roam starts per district, on the kerb-side lane heading along the road.
    per = {}
    order = edges[:]
    rng.shuffle(order)
    for eid in order:
        e, a, b, *_ = edge_frame(c, eid)
        m = at(a, b, 0.5)
        d = district_of(m[0], m[2])
        # Starts lie inside the city, not on the ring with open fields on one side.
        if per.get(d, 0) >= 2 or d < 0 or e["kind"] == "ring":
            continue
        per[d] = per.get(d, 0) + 1
        fwd = rng.random() < 0.5 or e["lanesBackward"] == 0
        lanes = e["lanesForward"] if fwd else e["lanesBackward"]
        pos = lane_point(c, eid, 0.5, fwd, lanes - 1)
        _, _, _, _, dx, dz = edge_frame(c, eid)
        h = heading(dx, dz) if fwd else heading(-dx, -dz)
        spawns.append({"id": len(spawns), "pos": pos, "heading": h, "edge": eid})
    spawns.sort(key=lambda s: s["edge"])
    for i, s in enumerate(spawns):
        s["id"] = i
    return pickups, destinations, spawns, markers


def inner_side(c, eid):
    """+1 when the city centre lies right of the edge's from -> to direction, else -1."""
    e, a, b, L, dx, dz = edge_frame(c, eid)
    rx, rz = right_of(dx, dz)
    m = at(a, b, 0.5)
    return 1 if (0 - m[0]) * rx + (0 - m[2]) * rz > 0 else -1


def build_markers(c, areas):
    """Side-mission markers on the kerb beside parks and plazas."""
    markers = []
    spots = [((4, 5), "south"), ((4, 7), "north"), ((4, 2), "west"), ((7, 4), "east"),
             ((1, 1), "north"), ((1, 7), "east"), ((2, 6), "south"), ((8, 7), "west")]
    g = c.grid
    for (i, j), where in spots:
        a, b = {"south": ((i, j), (i + 1, j)), "north": ((i, j + 1), (i + 1, j + 1)),
                "west": ((i, j), (i, j + 1)), "east": ((i + 1, j), (i + 1, j + 1))}[where]
        eid = c.edge_between(g[a], g[b])
        e, pa, pb, L, dx, dz = edge_frame(c, eid)
        rx, rz = right_of(dx, dz)
        cx, cz = (XS[i] + XS[i + 1]) / 2, (ZS[j] + ZS[j + 1]) / 2
        m = at(pa, pb, 0.5)
        side = 1 if (cx - m[0]) * rx + (cz - m[2]) * rz > 0 else -1
        pos, face = kerb_point(c, eid, 0.55, side)
        markers.append({"id": len(markers), "pos": pos, "facing": face, "edge": eid, "course": 0})
    return markers


def cycle_edges(c, cycle):
    """(edge id, forward) for each link of a closed node cycle."""
    out = []
    for k in range(len(cycle)):
        a, b = cycle[k], cycle[(k + 1) % len(cycle)]
        eid = c.edge_between(a, b)
        fwd = c.edges[eid]["from"] == a
        if not fwd and c.edges[eid]["lanesBackward"] == 0:
            return None
        out.append((eid, fwd))
    return out


def junction_inset(c, node, edge):
    others = [c.edges[eid] for eid, _ in c.adj[node] if eid != edge]
    if not others:
        return 0.0
    return max(e["width"] / 2 for e in others) + 1.0


def lane_chain(c, cycle, rightmost=True, spacing=25.0):
    links = cycle_edges(c, cycle)
    if links is None:
        return None
    pts = []
    for k, (eid, fwd) in enumerate(links):
        e, a, b, L, *_ = edge_frame(c, eid)
        start, end = cycle[k], cycle[(k + 1) % len(cycle)]
        t0 = junction_inset(c, start, eid) / L
        t1 = 1.0 - junction_inset(c, end, eid) / L
        lanes = e["lanesForward"] if fwd else e["lanesBackward"]
        lane = lanes - 1 if rightmost else 0
        n = max(1, int((t1 - t0) * L / spacing))
        for s in range(n + 1):
            u = t0 + (t1 - t0) * s / n
            t = u if fwd else 1.0 - u
            p = lane_point(c, eid, t, fwd, lane)
            if not pts or math.hypot(p[0] - pts[-1][0], p[2] - pts[-1][2]) > 0.5:
                pts.append(p)
    if math.hypot(pts[0][0] - pts[-1][0], pts[0][2] - pts[-1][2]) < 0.5:
        pts.pop()
    return pts


def corner_cycle(c, corners):
    """Closed node cycle through grid corners, joined by shortest allowed paths."""
    g = c.grid
    nodes = []
    for k in range(len(corners)):
        path = c.shortest(g[corners[k]], g[corners[(k + 1) % len(corners)]])
        nodes.extend(path[:-1])
    return nodes


def block_cycle(i, j, clockwise):
    corners = [(i, j), (i, j + 1), (i + 1, j + 1), (i + 1, j)]
    return corners if clockwise else corners[::-1]


def build_lane_loops(c):
    loops = []
    g = c.grid
    # Around blocks: right turns (clockwise seen from above) where every side allows it.
    for j in range(len(ZS) - 1):
        for i in range(len(XS) - 1):
            if i == 6 or (i + j) % 3 != 0:
                continue
            for cw in (True, False):
                cyc = [g[p] for p in block_cycle(i, j, cw)]
                pts = lane_chain(c, cyc, rightmost=cw)
                if pts:
                    loops.append(pts)
                    break
    # The ring, both ways; two long loops over the bridges.
    ring = [(0, 0), (0, 9), (9, 9), (9, 0)]
    loops.append(lane_chain(c, corner_cycle(c, ring)))
    loops.append(lane_chain(c, corner_cycle(c, ring[::-1])))
    loops.append(lane_chain(c, corner_cycle(c, [(4, 2), (4, 5), (8, 5), (8, 2)])))
    loops.append(lane_chain(c, corner_cycle(c, [(2, 5), (2, 8), (8, 8), (8, 5)])))
    return [{"id": k, "points": p} for k, p in enumerate(loops)]


def build_sidewalk_loops(c):
    loops = []
    for j in range(len(ZS) - 1):
        for i in range(len(XS) - 1):
            if i == 6 or (i * 7 + j * 3) % 4 != 0:
                continue
            x0, z0, x1, z1 = cell_outline(c, i, j)
            g = c.grid

            def sw(a, b):
                return c.edges[c.edge_between(g[a], g[b])]["sidewalk"] / 2
            X0 = x0 - sw((i, j), (i, j + 1))
            X1 = x1 + sw((i + 1, j), (i + 1, j + 1))
            Z0 = z0 - sw((i, j), (i + 1, j))
            Z1 = z1 + sw((i, j + 1), (i + 1, j + 1))
            corners = [(X0, Z0), (X0, Z1), (X1, Z1), (X1, Z0)]
            pts = []
            for k in range(4):
                (ax, az), (bx, bz) = corners[k], corners[(k + 1) % 4]
                n = max(1, int(math.hypot(bx - ax, bz - az) / 20.0))
                for s in range(n):
                    u = s / n
                    pts.append([r2(ax + (bx - ax) * u), KERB, r2(az + (bz - az) * u)])
            loops.append({"id": len(loops), "points": pts})
    return loops


def build_courses(c):
    specs = [("Downtown Dash", [(3, 4), (3, 7), (6, 7), (6, 4)], 12.0),
             ("River Run", [(5, 2), (5, 5), (8, 5), (8, 2)], 14.0),
             ("Harbour Sprint", [(7, 5), (7, 9), (9, 9), (9, 5)], 12.0),
             ("Ring Road Rally", [(0, 0), (0, 9), (9, 9), (9, 0)], 16.0),
             ("Southgate Loop", [(0, 1), (0, 4), (3, 4), (3, 1)], 12.0)]
    courses = []
    for name, corners, ttc in specs:
        cyc = corner_cycle(c, corners)
        # Start at the marker end: rotate so the course begins at its first corner.
        links = cycle_edges(c, cyc)
        pts = []
        step = 2 if len(links) > 24 else 1
        for k, (eid, fwd) in enumerate(links):
            e, a, b, L, *_ = edge_frame(c, eid)
            if L < 40.0 or k % step:
                continue
            lanes = e["lanesForward"] if fwd else e["lanesBackward"]
            pts.append(lane_point(c, eid, 0.5, fwd, (lanes - 1) // 2))
        courses.append({"id": len(courses), "name": name, "points": pts, "timeToCollect": ttc})
    return courses


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else \
        Path(__file__).resolve().parents[2] / "resources" / "City" / "Layout.json"
    c = City()
    build_roads(c)
    areas = []
    blocks = build_blocks(c, areas)
    pickups, destinations, spawns, _ = build_points(c, areas)
    markers = build_markers(c, areas)
    courses = build_courses(c)
    for k, m in enumerate(markers):
        m["course"] = k % len(courses)
    layout = {
        "version": 1,
        "name": "Velmora",
        "bounds": {"min": [BOUNDS[0], BOUNDS[0]], "max": [BOUNDS[1], BOUNDS[1]]},
        "kerbHeight": KERB,
        "districts": [{"id": k, "name": n, "outline": rect(*r)} for k, (n, r) in enumerate(DISTRICTS)],
        "nodes": [{"id": k, "pos": p} for k, p in enumerate(c.nodes)],
        "edges": c.edges,
        "blocks": blocks,
        "areas": areas,
        "water": water(),
        "rails": rail(),
        "pickups": pickups,
        "spawns": spawns,
        "markers": markers,
        "courses": courses,
        "sidewalkLoops": build_sidewalk_loops(c),
        "laneLoops": build_lane_loops(c),
        "destinations": destinations,
    }
    out.parent.mkdir(parents=True, exist_ok=True)
    text = json.dumps(layout, separators=(",", ":"), sort_keys=False)
    out.write_text(text + "\n")
    print(f"{out}: {len(c.nodes)} nodes, {len(c.edges)} edges, {len(blocks)} blocks, "
          f"{sum(len(b['buildings']) for b in blocks)} buildings, {len(areas)} areas, "
          f"{len(pickups)} pickups, {len(spawns)} spawns, {len(markers)} markers, "
          f"{len(courses)} courses, {len(destinations)} destinations")


if __name__ == "__main__":
    main()
