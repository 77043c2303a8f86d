#!/usr/bin/env python3
"""Does each entry of a tapedisk collection, started from its disk's menu, run as
that tape's own disk does?

Usage: collection_fuse.py BIN_DIR TRDOS_DIR TAPE_OR_FOLDER... [--jobs N] [--rom FILE]...
         [--name NAME] [--keep DIR]

BIN_DIR/tapedisk --collection NAME puts the tapes (a folder: every .tap and .tzx in it, in
order) onto the collection's disks, and its lines say on which disk and key each tape stands
and by which route. On Fuse's Pentagon 128 with TR-DOS (the driver of TRDOS_DIR/resume.py,
the judge of TRDOS_DIR/tape_vs_disk.py):
- each disk is booted (RUN at the TR-DOS prompt) and stopped where its menu waits for a key:
  the screen must show the disk's name, then each entry's key;
- a tape of the files route is judged as tape_vs_disk.py judges a trdboot disk, in 48 BASIC
  and in 128 BASIC, the disk run started with RUN and the entry's key typed where the menu
  waits for it (PAUSE 0 in 48 BASIC's ROM, LAST K and FLAGS set as for every key here);
- a tape of the snapshot route: the tape's own disk (BIN_DIR/tapedisk of the tape alone) and the
  collection's, booted from the 128 menu's TR-DOS with RUN (and the key at the menu), are stopped
  where tapesnap's snapshot of the tape (on the 48K, or the 128 where the line says so) has its
  PC; their registers, RAM and, for a 128, banks must be alike (resume.py's comparison, with its
  allowances); the line says whether they are the snapshot's too.
Prints one line per tape (PASS, FAIL, SKIP: the tape itself stops nowhere in either mode) and a
line per disk, then a summary; exit status 1 on any FAIL or a tapedisk failure.
"""
import argparse, concurrent.futures, os, re, shutil, subprocess, sys, tempfile

PAUSE_2 = 0x1F49                    # 48 BASIC ROM, PAUSE-2: BIT 5,(IY+1), waiting for a key
PAUSE_CODE = 'fdcb016e28ee'
KEY_LINE = 20                       # the menu's line that waits for a key
LINE = re.compile(r'^(.*): (\S+\.trd) key (\S): (files|snapshot)(.*)$')
DISK_LINE = re.compile(r'^(\S+\.trd): (\d+) entr(?:y|ies), (\d+) sectors used, (\d+) free$')


def menu_key(s, key, after):
    """Types `key` where the menu's PAUSE 0 waits, once `after` holds; $w counts it."""
    s.raw('set $w 0')
    s.bp('ROM:1:%d if $w==0 && %s && [23621]==%d && [23622]==0 && ([23611]&32)==0' % (
        PAUSE_2, after, KEY_LINE), ['set 23560 %d' % key, 'set 23611 [23611]|32', 'set $w 1',
                                    'set $t spectrum:frames', 'continue'])


def run_entry(T, E, ctx, trd, keys, menu, key):
    """tape_vs_disk.run_until_stop with the entry's key typed at the menu."""
    s = E.Script()
    typed_in = T.typed(s, menu, keys)
    menu_key(s, key, typed_in)
    typed_in += ' && $w==1'
    E.add_timeout(s, 9000)
    s.raw('set $r 0')
    s.bp('ROM:1:%d if $r==0 && %s' % (T.S_RND, T.RUNNING), ['set $r 1', 'print %d' % T.RND_USED, 'continue'])
    settled = '%s && spectrum:frames>$t+%d' % (typed_in, T.SETTLE)
    report_wait = 'ROM:0:%d if %s && ([23611]&32)==0' % (E.REPORT_WAIT, settled)
    s.bp(report_wait, ['out 32765 0', 'continue'])
    where = ['ROM:1:%d if z80:bc!=15619 && %s' % (T.USR_CALL, typed_in),
             'ROM:1:%d if %s && ([23611]&32)==0' % (E.KEY_INPUT, settled), report_wait,
             'ROM:1:%d if %s && %s' % (T.S_INKEY, typed_in, T.RUNNING)]
    E.add_dump(s, where, E.loop_expr(), False)
    regs, mem, _ = ctx.fuse.run(['--machine', 'pentagon', '--betadisk', trd], s, False, timeout=240)
    regs['rnd'] = T.RND_USED in regs['printed']
    return regs, mem


def files_entry(T, E, ctx, tape, trd, key):
    """tape_vs_disk.one's trdboot mode, the disk started from the menu."""
    wd = tempfile.mkdtemp(dir=ctx.work)
    source, files = T.read_tape(ctx, tape, wd, None)
    if source is None:
        return 'skip', files
    results, left_out = [], []
    for basic, starts in T.MODES:
        tape_start, disk_start = starts(files, T.BOOT)
        try:
            tape_run = T.run_until_stop(ctx, T.TAPE_ARGS + [tape], *tape_start)
        except RuntimeError as e:
            left_out.append((basic, e))
            continue
        if any('Sinclair Research' in t for t in E.screen_text(tape_run[1], ctx.font)):
            left_out.append((basic, 'the tape resets the machine (its copyright screen)'))
            continue
        for attempt in (1, 2):          # Fuse turns the disk by chance: a failed run gets one more
            try:
                v = T.judge(ctx, files, tape_run, run_entry(T, E, ctx, trd, *disk_start, key))
            except RuntimeError as e:
                v = ('fail', 'the entry stops nowhere: %s' % e)
            if v[0] != 'fail':
                break
        results.append((basic,) + v)
    return T.verdict(results, left_out)


def reach(E, ctx, trd, ref, is128, key):
    """The disk booted from the 128 menu's TR-DOS with RUN (and `key` typed at its menu), stopped at
    the snapshot's PC (in the ROM: with its SP, I and IX): (registers, RAM, banks), or why not."""
    r = ref[0]
    pc, got, err = r['pc'], None, ''
    for attempt in (0, 1):              # once more with an ENTER first: an interrupt before the PC
        s = E.Script()
        keys = [13] * attempt + [13, 0xF7, 13]
        E.add_keys(s, E.MENU_TO_TRDOS, keys)
        s.raw('set $w 1')
        if key is not None:
            menu_key(s, ord(key), '$k==%d' % len(keys))
        where = '%d if $w==1' % pc if pc >= 0x4000 else \
            'ROM:1:%d if $w==1 && z80:sp==%d && z80:i==%d && z80:ix==%d' % (pc, r['sp'], r['i'], r['ix'])
        E.add_timeout(s, 3000)
        E.add_dump(s, where, E.loop_expr(), is128)
        try:
            got = ctx.fuse.run(['--machine', 'pentagon', '--betadisk', trd], s, is128)
        except RuntimeError as e:
            got, err = None, 'does not reach PC=%04X: %s' % (pc, e)
            continue
        f = E.FRAMES - 0x4000
        if ref[1][f:f + 3] == got[1][f:f + 3]:
            break
    return got, err


def snapshot_entry(E, ctx, tape, trd, key, on128):
    """The tape's own disk (tapedisk of the tape alone) and the entry started from the menu, each
    stopped where tapesnap's snapshot of the tape stands: the same registers, RAM and banks."""
    wd = tempfile.mkdtemp(dir=ctx.work)
    ext = os.path.splitext(tape)[1] or '.tap'
    shutil.copy(tape, os.path.join(wd, 'game' + ext))
    machine = ['--machine', '128', '--rom', ctx.rom128] if on128 else ['--rom', ctx.rom48]
    p = subprocess.run([os.path.join(ctx.bindir, 'tapesnap')] + machine + ['game' + ext], cwd=wd,
                       capture_output=True, text=True, timeout=900)
    snap = os.path.join(wd, 'game.z80')
    if p.returncode != 0 or not os.path.exists(snap):
        return 'fail', 'tapesnap wrote no snapshot: %s' % (p.stdout + p.stderr).strip()[-160:]
    own_dir = tempfile.mkdtemp(dir=ctx.work)
    shutil.copy(tape, own_dir)
    p = subprocess.run([os.path.join(ctx.bindir, 'tapedisk')] + ctx.rom_args + ['--', os.path.basename(tape)],
                       cwd=own_dir, capture_output=True, text=True, timeout=900)
    own = [f for f in os.listdir(own_dir) if f.endswith('.trd')]
    if p.returncode != 0 or len(own) != 1:
        return 'fail', 'no disk of its own: %s' % (p.stdout + p.stderr).strip()[-160:]
    is128 = E.is_128k(snap)
    ref = E.reference(ctx, snap, is128)
    mine, err = reach(E, ctx, os.path.join(own_dir, own[0]), ref, is128, None)
    if mine is None:
        return 'fail', 'its own disk %s' % err
    got, err = reach(E, ctx, trd, ref, is128, key)
    if got is None:
        return 'fail', 'the entry %s' % err
    faults, notes = E.compare(*mine, *got)
    if faults:
        return 'fail', 'the entry and its own disk differ: ' + '; '.join(faults)
    snap_faults, _ = E.compare(*ref, *mine)
    return 'pass', 'at PC=%04X as its own disk (%s)%s' % (
        ref[0]['pc'], ', '.join(notes),
        '; the snapshot itself: ' + '; '.join(snap_faults) if snap_faults else '; that is the snapshot')


def menu_screen(T, E, ctx, trd, disk, keys):
    """The disk booted with RUN and stopped where the menu waits: its heading and keys shown."""
    s = E.Script()
    typed_in = T.typed(s, T.MENU_TO_48, T.TRDOS_FROM_48 + T.BOOT)
    E.add_timeout(s, 3000)
    E.add_dump(s, 'ROM:1:%d if %s && [23621]==%d && [23622]==0' % (PAUSE_2, typed_in, KEY_LINE),
               E.loop_expr(), False)
    try:
        _, mem, _ = ctx.fuse.run(['--machine', 'pentagon', '--betadisk', trd], s, False)
    except RuntimeError as e:
        return 'fail', 'the menu never waits for a key: %s' % e
    rows = [t.rstrip() for t in E.screen_text(mem, ctx.font)[:22]]
    want = os.path.splitext(disk)[0]
    if not rows or rows[0] != want[:31]:
        return 'fail', 'the menu is not headed %r: %r' % (want, rows[:2])
    shown = ''.join(t for t in rows[2:])
    missing = [k for k in keys if not re.search(r'(^|\s)%s ' % re.escape(k), ' '.join(rows[2:]))]
    if missing or not shown:
        return 'fail', 'keys %s not on the menu: %r' % (''.join(missing), rows[:6])
    return 'pass', 'menu of %d entries shown' % len(keys)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('bin')
    ap.add_argument('trdos')
    ap.add_argument('tapes', nargs='+')
    ap.add_argument('--jobs', type=int, default=4)
    ap.add_argument('--rom', action='append', default=[], help='a ROM for tapedisk and tapesnap')
    ap.add_argument('--roms', default=os.environ.get('E2E_ROMS'))
    ap.add_argument('--name', default='games')
    ap.add_argument('--keep', help='a folder that keeps the collection\'s disks')
    a = ap.parse_args()
    sys.path.insert(0, os.path.abspath(a.trdos))
    import resume as E                  # noqa: E402  (the Fuse driver)
    import tape_vs_disk as T            # noqa: E402  (its judge)
    E.ensure_tools()
    roms_dir = a.roms or os.path.join(os.path.abspath(a.trdos), 'roms')
    ctx = T.Ctx()
    ctx.bindir = os.path.abspath(a.bin)
    ctx.work = tempfile.mkdtemp(prefix='collection-')
    ctx.rom48 = os.path.join(roms_dir, '48.rom')
    ctx.rom128 = os.path.join(roms_dir, '128.rom')
    rom_args = a.rom or [ctx.rom48, ctx.rom128]
    ctx.rom_args = ['--rom=' + r for r in rom_args]
    roms, ctx.font = E.get_roms(argparse.Namespace(roms=roms_dir, zesarux_git=None),
                                os.path.join(ctx.work, 'roms'))
    ctx.roms = roms
    rom1 = open(os.path.join(roms, '128p-1.rom'), 'rb').read()
    assert rom1[PAUSE_2:PAUSE_2 + 6].hex() == PAUSE_CODE
    for at, code in T.ROM1_CODE.items():
        assert rom1[at:at + len(code) // 2].hex() == code, hex(at)
    home = os.path.join(ctx.work, 'home')
    os.makedirs(home)
    ctx.fuse = E.Fuse(roms, home, 2000)
    tapes = []
    for t in a.tapes:
        if os.path.isdir(t):
            tapes += sorted(os.path.join(t, f) for f in os.listdir(t) if f.lower().endswith(('.tap', '.tzx')))
        else:
            tapes.append(t)
    tapes = [os.path.abspath(t) for t in tapes]
    cd = os.path.join(ctx.work, 'disks')
    os.makedirs(cd)
    args = [os.path.join(ctx.bindir, 'tapedisk')] + ctx.rom_args + \
        ['--collection', a.name, '--'] + tapes
    p = subprocess.run(args, cwd=cd, capture_output=True, text=True, timeout=7200)
    entries, disks = [], {}
    for line in p.stdout.splitlines():
        m, d = LINE.match(line), DISK_LINE.match(line)
        if m:
            entries.append((m.group(1), m.group(2), m.group(3), m.group(4), m.group(5)))
        elif d:
            disks[d.group(1)] = (int(d.group(2)), int(d.group(3)), int(d.group(4)))
    print('tapedisk status %d: %d tapes on %d disks' % (p.returncode, len(entries), len(disks)), flush=True)
    for e in p.stderr.strip().splitlines():
        print('  ' + e)
    if a.keep:
        os.makedirs(a.keep, exist_ok=True)
        for f in os.listdir(cd):
            shutil.copy(os.path.join(cd, f), a.keep)
    counts = {}

    def judge(entry):
        tape, disk, key, route, rest = entry
        trd = os.path.join(cd, disk)
        if route == 'files':
            return files_entry(T, E, ctx, tape, trd, ord(key))
        return snapshot_entry(E, ctx, tape, trd, key, rest.startswith(' on the 128'))

    with concurrent.futures.ThreadPoolExecutor(a.jobs) as ex:
        menus = {ex.submit(menu_screen, T, E, ctx, os.path.join(cd, d), d,
                           [k for _, dd, k, _, _ in entries if dd == d]): d for d in disks}
        futs = {ex.submit(judge, e): e for e in entries}
        for fu in concurrent.futures.as_completed(list(menus)):
            v, msg = fu.result()
            n, used, free = disks[menus[fu]]
            counts[v] = counts.get(v, 0) + 1
            print('%-8s %s: %d entries, %d sectors used, %d free: %s' % (
                v.upper(), menus[fu], n, used, free, msg), flush=True)
        for fu in concurrent.futures.as_completed(futs):
            tape, disk, key, route, _ = futs[fu]
            try:
                v, msg = fu.result()
            except Exception as e:      # a harness fault counts as a failure
                v, msg = 'fail', 'error: %r' % e
            counts[v] = counts.get(v, 0) + 1
            print('%-8s %s: %s key %s, %s: %s' % (v.upper(), tape, disk, key, route, msg), flush=True)
    shutil.rmtree(ctx.work, ignore_errors=True)
    print('%d passed, %d failed, %d skipped' % tuple(counts.get(k, 0) for k in ('pass', 'fail', 'skip')))
    return 1 if counts.get('fail') or p.returncode != 0 else 0


if __name__ == '__main__':
    sys.exit(main())
