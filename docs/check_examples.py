#!/usr/bin/env python3
"""Builds the example program of each reference page against the library
and runs it: a page whose example no longer compiles, fails or hangs has
drifted from the library it describes."""

import argparse
import pathlib
import re
import subprocess
import sys
import tempfile

EXAMPLE = re.compile(r'^## Example\n\n```fortran\n(.*?)^```$', re.MULTILINE | re.DOTALL)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--compiler', required=True)
    parser.add_argument('--library', required=True, help='the built libqel.so')
    parser.add_argument('--modules', required=True)
    parser.add_argument('pages', nargs='+')
    args = parser.parse_args()
    library_directory = pathlib.Path(args.library).parent
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        for page in map(pathlib.Path, args.pages):
            found = EXAMPLE.search(page.read_text(encoding='utf-8'))
            if found is None:
                failures.append(f'{page.name}: no "## Example" with a Fortran program')
                continue
            work = pathlib.Path(scratch, page.stem)
            work.mkdir()
            source = work / 'example.f90'
            source.write_text(found.group(1), encoding='utf-8')
            build = subprocess.run(
                [args.compiler, '-Wall', '-Werror', '-fcray-pointer', f'-I{args.modules}',
                 f'-J{work}', str(source), '-o', str(work / 'example'),
                 f'-L{library_directory}', '-lqel', f'-Wl,-rpath,{library_directory}'],
                capture_output=True, text=True)
            if build.returncode != 0:
                failures.append(f'{page.name}: the example does not build:\n{build.stderr}')
                continue
            try:
                run = subprocess.run([str(work / 'example'), 'one', 'two'], cwd=work,
                                     capture_output=True, text=True, timeout=60,
                                     stdin=subprocess.DEVNULL)
            except subprocess.TimeoutExpired:
                failures.append(f'{page.name}: the example did not end within 60 s')
                continue
            if run.returncode != 0:
                failures.append(f'{page.name}: the example ended with status {run.returncode}:\n'
                                f'{run.stdout}{run.stderr}')
            else:
                print(f'--- {page.name}\n{run.stdout}', end='')
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
