#!/usr/bin/env python3
"""Runs the libFuzzer programs of build-fuzz, each for the given seconds, a few at a time, and
prints one line per target: executions, executions per second, coverage and findings.

Corpora grow in build-fuzz/corpus/TARGET; findings (crash-*, leak-*, timeout-*, oom-*) land in
build-fuzz/findings/TARGET; each run's output is in build-fuzz/logs/TARGET.log.
"""
import argparse
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build-fuzz")
DICTIONARIES = {t: os.path.join(ROOT, "tests", "fuzz", "protocol.dict")
                for t in ("uci", "winboard", "console")}
# Inputs of the interpreter targets are command sequences; longer ones only search more.
MAX_LENGTH = {"uci": 2048, "winboard": 2048, "console": 2048, "pgn": 4096}


def run(target, seconds):
    corpus = os.path.join(BUILD, "corpus", target)
    findings = os.path.join(BUILD, "findings", target)
    logs = os.path.join(BUILD, "logs")
    for d in (corpus, findings, logs):
        os.makedirs(d, exist_ok=True)
    command = [os.path.join(BUILD, target + "_fuzzer"), corpus,
               "-max_total_time=%d" % seconds, "-print_final_stats=1", "-timeout=25",
               "-artifact_prefix=" + findings + "/"]
    if target in DICTIONARIES:
        command.append("-dict=" + DICTIONARIES[target])
    if target in MAX_LENGTH:
        command.append("-max_len=%d" % MAX_LENGTH[target])
    log_name = os.path.join(logs, target + ".log")
    with open(log_name, "w") as log:
        subprocess.run(command, stdout=log, stderr=subprocess.STDOUT, cwd=findings)
    with open(log_name, errors="replace") as log:
        text = log.read()
    executions = re.findall(r"stat::number_of_executed_units: (\d+)", text)
    rate = re.findall(r"stat::average_exec_per_sec: +(\d+)", text)
    coverage = re.findall(r"\bcov: (\d+)", text)
    found = [f for f in os.listdir(findings) if re.match(r"(crash|leak|timeout|oom|slow-unit)-", f)]
    return "%-9s executions %s  exec/s %s  cov %s  findings %d%s" % (
        target, executions[-1] if executions else "?", rate[-1] if rate else "?",
        coverage[-1] if coverage else "?", len(found),
        "  (" + ", ".join(sorted(found)) + ")" if found else "")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=int, default=60)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("targets", nargs="*")
    args = parser.parse_args()
    targets = args.targets or sorted(
        f[:-len("_fuzzer")] for f in os.listdir(BUILD) if f.endswith("_fuzzer"))
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for line in pool.map(lambda t: run(t, args.seconds), targets):
            print(line, flush=True)


if __name__ == "__main__":
    sys.exit(main())
