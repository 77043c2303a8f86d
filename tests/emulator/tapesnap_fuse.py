#!/usr/bin/env python3
"""Checks a tapesnap snapshot against Fuse and its magic set on TR-DOS.

Usage: tapesnap_fuse.py TRDOS_DIR BIN_DIR TAPE SNAPSHOT STOP_PC START:LENGTH...
       tapesnap_fuse.py TRDOS_DIR BIN_DIR TAPE SNAPSHOT -

Fuse (48K, the ROMs of TRDOS_DIR/roms or E2E_ROMS) loads TAPE as tapesnap
does: LOAD "" typed at the ROM's key wait, the tape played (Fuse's own traps
for the ROM's loader, its edges for the rest), and is stopped the first time
the CPU reaches STOP_PC (hex) after the ENTER; its RAM must equal the
snapshot's over each region (hex start and length: where the loaders put the
blocks). Then the snapshot goes through morvane and onto a Pentagon with
TR-DOS, and its magic set must resume with the snapshot's registers and RAM
(resume.py's check, the stop at a PC in the ROM taken in the 48 BASIC ROM). With "-" for STOP_PC only the magic set is checked; a 128K snapshot
(tapesnap --machine 128) is checked so, as resume.py checks a 128K one: all
eight banks and port 0x7FFD.
Prints one line, PASS or FAIL; status 1 on FAIL.
"""
import os, shutil, struct, subprocess, sys, tempfile, types


def z80_ram(path):
    """The 48K RAM of a version 2 or 3 Z80 snapshot of a 48K machine."""
    d = open(path, 'rb').read()
    ext = struct.unpack_from('<H', d, 30)[0]
    i = 32 + ext
    pages = {}
    while i < len(d):
        length, page = struct.unpack_from('<HB', d, i)
        i += 3
        if length == 0xFFFF:
            pages[page] = d[i:i + 16384]
            i += 16384
            continue
        block, j, out = d[i:i + length], 0, bytearray()
        while j < len(block):
            if block[j] == 0xED and j + 1 < len(block) and block[j + 1] == 0xED:
                out += bytes([block[j + 3]]) * block[j + 2]
                j += 4
            else:
                out.append(block[j])
                j += 1
        pages[page] = bytes(out)
        i += length
    return pages[8] + pages[4] + pages[5]


def magic_resumes(resume, ctx, snap):
    """resume.py's magic_case for a 48K or 128K snapshot, with the stop at a PC in
    the ROM taken in the 48 BASIC ROM (the Pentagon's ROM 1) after the
    loader line, with the snapshot's SP, I and IX: TR-DOS and the 128 menu pass the
    same addresses on their way. Returns (passed, text)."""
    is128 = resume.is_128k(snap)
    ref = resume.reference(ctx, snap, is128)
    pc = ref[0]['pc']
    wd = tempfile.mkdtemp(dir=ctx.work)
    base = os.path.basename(snap)
    shutil.copy(snap, os.path.join(wd, base))
    p = subprocess.run([os.path.join(ctx.bindir, 'morvane'), base], cwd=wd, capture_output=True,
                       text=True)
    scl = [f for f in os.listdir(wd) if f.lower().endswith('.scl')]
    if p.returncode != 0 or len(scl) != 1:
        return False, 'morvane status %d' % p.returncode
    scl = os.path.join(wd, scl[0])
    trd = scl[:-4] + '.trd'
    subprocess.run(['scl2trd', scl, trd], check=True, capture_output=True)
    loader = [n for n, t in resume.scl_entries(scl) if t == 'B']
    got, err, notes = None, '', []
    for attempt in (0, 1):
        # As resume.py does: once more with one ENTER first when an interrupt
        # came between TR-DOS's EI and the snapshot's PC.
        s = resume.Script()
        keys = [13] * attempt + resume.run_keys(loader[0])
        resume.add_keys(s, resume.MENU_TO_TRDOS, keys)
        # In the ROM, only once the loader line has been typed and SP, I and
        # IX are the snapshot's: TR-DOS's prompt waits in KEY-INPUT too, and
        # the way to it passes through BASIC's routines.
        where = ('ROM:1:%d if $k==%d && z80:sp==%d && z80:i==%d && z80:ix==%d'
                 % (pc, len(keys), ref[0]['sp'], ref[0]['i'], ref[0]['ix'])
                 if pc < 0x4000 else '%d' % pc)
        resume.add_timeout(s, 3000)
        resume.add_dump(s, where, resume.loop_expr(), is128)
        try:
            got = ctx.fuse.run(['--machine', 'pentagon', '--betadisk', trd], s, is128)
        except RuntimeError as e:
            got, err = None, 'magic set did not resume: %s' % e
            continue
        faults, notes = resume.compare(*ref, *got)
        frames = resume.FRAMES - 0x4000
        if ref[1][frames:frames + 3] == got[1][frames:frames + 3]:
            break
    if got is None:
        return False, err
    return not faults, ('; '.join(faults) if faults else 'resumed') + ' (%s)' % ', '.join(notes)


def main():
    trdos, bindir, tape, snap, stop = sys.argv[1:6]
    regions = [tuple(int(x, 16) for x in r.split(':')) for r in sys.argv[6:]]
    sys.path.insert(0, trdos)
    import resume
    work = tempfile.mkdtemp(prefix='tapesnap-fuse-')
    args = types.SimpleNamespace(roms=os.environ.get('E2E_ROMS') or os.path.join(trdos, 'roms'),
                                 zesarux_git=None)
    roms, _ = resume.get_roms(args, os.path.join(work, 'roms'))
    home = os.path.join(work, 'home')
    os.makedirs(home)
    ctx = types.SimpleNamespace(fuse=resume.Fuse(roms, home, 2000), work=work,
                                bindir=os.path.abspath(bindir))
    if stop == '-':
        ok, msg = magic_resumes(resume, ctx, os.path.abspath(snap))
        print('%s %s: magic set: %s' % ('PASS' if ok else 'FAIL', tape, msg))
        return 0 if ok else 1
    keys = [0xEF, 34, 34, 13]  # LOAD "" ENTER, as the ROM's keyboard routine leaves them in LAST-K
    s = resume.Script()
    s.raw('set $k 0')
    for n, c in enumerate(keys):
        s.bp('%d if $k==%d && ([23611]&32)==0' % (resume.KEY_INPUT, n),
             ['set 23560 %d' % c, 'set 23611 [23611]|32', 'set $k %d' % (n + 1), 'continue'])
    resume.add_timeout(s, 50 * 60 * 10)
    resume.add_dump(s, '%d if $k==%d' % (int(stop, 16), len(keys)), resume.loop_expr(), False)
    try:
        _, mem, _ = ctx.fuse.run(['--machine', '48', '--tape', os.path.abspath(tape)], s, False,
                                 timeout=600)
    except RuntimeError as e:
        print('FAIL %s: Fuse did not reach %s: %s' % (tape, stop, e))
        return 1
    ram = z80_ram(snap)
    faults = []
    for start, length in regions:
        a = start - 0x4000
        diff = [k for k in range(a, a + length) if mem[k] != ram[k]]
        if diff:
            faults.append('%d bytes differ in %04X+%X, first at %04X' % (len(diff), start, length,
                                                                         diff[0] + 0x4000))
    if faults:
        print('FAIL %s: %s' % (tape, '; '.join(faults)))
        return 1
    ok, msg = magic_resumes(resume, ctx, os.path.abspath(snap))
    print('%s %s: loaded as Fuse loads it; magic set: %s' % ('PASS' if ok else 'FAIL', tape, msg))
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
