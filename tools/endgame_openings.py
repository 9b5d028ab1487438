#!/usr/bin/env python3
"""Prints endgame openings for tools/uci_match.py: from games of the shared PGN collections (taken
in an order drawn from a fixed seed, 40 a file), the first position with five or six pieces,
kings included, without castling rights. Debian's stockfish replays the moves (its "go perft 1"
gives the legal moves the SAN is matched against, its "d" the FEN after each).

    python3 tools/endgame_openings.py 20 > tools/endgame_openings.epd
"""
import re, subprocess, sys, random, glob
sf = subprocess.Popen(['/usr/games/stockfish'], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
def send(l): sf.stdin.write(l+"\n"); sf.stdin.flush()
def until(prefix):
    out=[]
    while True:
        l=sf.stdout.readline()
        if not l: raise SystemExit("sf died")
        l=l.rstrip("\n"); out.append(l)
        if l.startswith(prefix): return out
send("uci"); until("uciok")
def legal(fen):
    send("position fen "+fen); send("go perft 1"); out=until("Nodes searched")
    return [l.split(":")[0] for l in out if re.match(r'^[a-h][1-8][a-h][1-8][qrbn]?:', l)]
def after(fen, m):
    send("position fen %s moves %s" % (fen, m)); send("d"); out=until("Checkers")
    for l in out:
        if l.startswith("Fen: "): return l[5:]
def board(fen):
    b={}; r=7; f=0
    for c in fen.split()[0]:
        if c=='/': r-=1; f=0
        elif c.isdigit(): f+=int(c)
        else: b["abcdefgh"[f]+str(r+1)]=c; f+=1
    return b
def san_to_uci(fen, san, moves):
    san=re.sub(r'[+#!?]','',san)
    b=board(fen); white=fen.split()[1]=='w'
    if san in ('O-O','0-0'): return next((m for m in moves if b.get(m[:2],'').lower()=='k' and m[2:4] in ('g1','g8') and m[:2] in ('e1','e8')), None)
    if san in ('O-O-O','0-0-0'): return next((m for m in moves if b.get(m[:2],'').lower()=='k' and m[2:4] in ('c1','c8') and m[:2] in ('e1','e8')), None)
    mt=re.match(r'^([NBRQK])?([a-h])?([1-8])?x?([a-h][1-8])(=?([NBRQ]))?$', san)
    if not mt: return None
    piece=(mt.group(1) or 'P').lower(); ff, fr, to, promo = mt.group(2), mt.group(3), mt.group(4), (mt.group(6) or '').lower()
    c=[m for m in moves if m[2:4]==to and b.get(m[:2],'').lower()==piece and (not ff or m[0]==ff) and (not fr or m[1]==fr) and (m[4:]==promo)]
    return c[0] if len(c)==1 else None
here = __import__('os').path.dirname(__import__('os').path.abspath(__file__))
files = sorted(glob.glob(here + '/../../shared/data/pgn/collections/*.pgn'))
rng=random.Random(28)
found=[]; seen_games=0
want=int(sys.argv[1])
for path in rng.sample(files, len(files)):
    text=open(path, errors='replace').read()
    games=re.split(r'\n(?=\[Event )', text)
    rng.shuffle(games)
    for g in games[:40]:
        if '[FEN' in g or '[SetUp' in g: continue
        body=re.sub(r'\[[^\]]*\]','',g); body=re.sub(r'\{[^}]*\}','',body); body=re.sub(r'\([^()]*\)','',body)
        toks=[t for t in body.split() if not re.match(r'^\d+\.+$',t) and t not in ('1-0','0-1','1/2-1/2','*')]
        toks=[re.sub(r'^\d+\.+','',t) for t in toks]; toks=[t for t in toks if t and not t.startswith('$')]
        fen="rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
        ok=True
        for t in toks:
            pieces=sum(1 for ch in fen.split()[0] if ch.isalpha())
            if pieces<=6:
                break
            mv=legal(fen); u=san_to_uci(fen,t,mv)
            if not u: ok=False; break
            fen=after(fen,u)
        seen_games+=1
        pieces=sum(1 for ch in fen.split()[0] if ch.isalpha())
        if ok and pieces in (5,6) and fen.split()[2]=='-' and legal(fen):
            found.append(fen); print(fen, "#", path.split('/')[-1], file=sys.stderr)
            if len(found)>=want: break
    if len(found)>=want: break
for f in found: print(" ".join(f.split()[:4])+" 0 1")
