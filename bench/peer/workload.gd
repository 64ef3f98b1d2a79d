# The standard workload in a peer engine: the same track, train, traffic, rays and triggers as
# our bench/Workload scene, stepped at a fixed 1/60 s with 50 Hz physics, as fast as it goes.
# Every frame is exactly 1/60 s as in ours (project.godot turns the physics jitter fix off, which
# would otherwise snap frame times to the physics rate), so both run the same number of frames.
# Run: godot3-server --path bench/peer --fixed-fps 60 -s workload.gd -- [--traffic N] [--seconds S]
extends SceneTree

var seconds = 180.0
var traffic_count = 20
var passengers = 0
var frames = 0
var game_time = 0.0
var start_usec = 0
var trigger_entries = 0
var ray_hits = 0

var nodes = []            # track node positions
var cars = []             # [body, node index]
var traffic = []          # [body, loop centre, angle, what its ray skips]
var walkers = []          # [spatial, loop centre, angle]
const TRACK_RADIUS = 300.0
const TRACK_NODES = 200
const TRAIN_SPEED = 6.0
const TURN_SPEED = 4.0
const SWITCH_RADIUS = 2.0
const LOOP_RADIUS = 20.0
const TRAFFIC_SPEED = 8.0
const WALKER_SPEED = 1.5

func _box(extents: Vector3) -> CollisionShape:
	var s = CollisionShape.new()
	var b = BoxShape.new()
	b.extents = extents
	s.shape = b
	return s

func _initialize():
	var args = OS.get_cmdline_args()
	var i = 0
	while i < args.size():
		if args[i] == "--traffic" and i + 1 < args.size():
			traffic_count = int(args[i + 1]); i += 1
		elif args[i] == "--seconds" and i + 1 < args.size():
			seconds = float(args[i + 1]); i += 1
		elif args[i] == "--passengers" and i + 1 < args.size():
			passengers = int(args[i + 1]); i += 1
		i += 1
	var world = Spatial.new()
	root.add_child(world)
	for n in range(TRACK_NODES):
		var a = TAU * n / TRACK_NODES
		nodes.append(Vector3(cos(a) * TRACK_RADIUS, 0, sin(a) * TRACK_RADIUS))
	# The train: three kinematic cars, 2 x 2 x 5, spaced along the track.
	for c in range(3):
		var body = KinematicBody.new()
		body.add_child(_box(Vector3(1, 1, 2.5)))
		body.add_to_group("train")
		world.add_child(body)
		var start_node = 6 - c * 2
		body.global_transform = Transform(Basis(), nodes[start_node - 1])
		body.look_at(nodes[start_node], Vector3.UP)
		cars.append([body, start_node])
	# Traffic: kinematic 2 x 2 x 4 cars on their own radius-20 loops outside the track.
	for t in range(traffic_count):
		var body = KinematicBody.new()
		body.add_child(_box(Vector3(1, 1, 2)))
		world.add_child(body)
		var ring = 360.0 + 50.0 * (t / 40)
		var a = TAU * (t % 40) / 40.0
		traffic.append([body, Vector3(cos(a) * ring, 0, sin(a) * ring), 0.0, [body]])
	for p in range(passengers):
		var s = Spatial.new()
		world.add_child(s)
		walkers.append([s, Vector3((p % 50) * 6.0, 0, 400.0 + (p / 50) * 6.0), 0.0])
	# 30 trigger volumes of 6 x 6 x 6 along the track, counting train entries.
	for k in range(30):
		var area = Area.new()
		area.add_child(_box(Vector3(3, 3, 3)))
		world.add_child(area)
		area.global_transform = Transform(Basis(), nodes[int(k * TRACK_NODES / 30)])
		area.connect("body_entered", self, "_on_enter")
	start_usec = OS.get_ticks_usec()

func _on_enter(body):
	if body.is_in_group("train"):
		trigger_entries += 1

func _idle(delta):
	frames += 1
	game_time += delta
	for car in cars:
		var body = car[0]
		var target = nodes[car[1]]
		var xf = body.global_transform
		var to = target - xf.origin
		if to.length_squared() > 1e-12:
			var wanted = xf.looking_at(target, Vector3.UP).basis.get_rotation_quat()
			var q = xf.basis.get_rotation_quat().slerp(wanted, clamp(TURN_SPEED * delta, 0.0, 1.0))
			xf.basis = Basis(q)
		xf.origin += -xf.basis.z * clamp(TRAIN_SPEED * delta, 0.0, 1.0)
		body.global_transform = xf
		if xf.origin.distance_to(target) < SWITCH_RADIUS:
			car[1] = (car[1] + 1) % TRACK_NODES
	var space = root.get_world().direct_space_state
	var turn = TRAFFIC_SPEED * delta / LOOP_RADIUS
	for t in traffic:
		var a = t[2] + turn
		t[2] = a
		var c = cos(a)
		var s = sin(a)
		var pos = t[1] + Vector3(c, 0, s) * LOOP_RADIUS
		var ahead = Vector3(-s, 0, c)
		t[0].global_transform = Transform(Basis(), pos).looking_at(pos + ahead, Vector3.UP)
		if not space.intersect_ray(pos + ahead * 2.1, pos + ahead * 12.1, t[3]).empty():
			ray_hits += 1
	for w in walkers:
		w[2] += WALKER_SPEED * delta / 3.0
		w[0].translation = w[1] + Vector3(cos(w[2]), 0, sin(w[2])) * 3.0
	if game_time >= seconds - 1e-6:
		var wall = (OS.get_ticks_usec() - start_usec) / 1e6
		var f = File.new()
		var peak = "?"
		if f.open("/proc/self/status", File.READ) == OK:
			for line in f.get_as_text().split("\n"):
				if line.begins_with("VmHWM:"):
					peak = line.substr(6).strip_edges()
			f.close()
		print("peer workload: frames %d, game %.1f s, wall %.3f s, ratio %.0f, trigger entries %d, ray hits %d, peak memory %s, traffic %d, passengers %d" % [frames, game_time, wall, game_time / max(wall, 1e-9), trigger_entries, ray_hits, peak, traffic_count, passengers])
		quit()
	return false
