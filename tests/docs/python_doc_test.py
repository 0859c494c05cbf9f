"""Runs the worked session of docs/python.md as a reader would, in a scratch
folder with example.wqd: its Python blocks in one namespace and its wqdtool
command lines, in the page's order (a JSON block is the plan file that the
next `wqdtool series` names). Then checks that what the page shows holds:
the fit is wqdtool's, the NeXus file holds the document, the series has its
three steps fitted alone and together.

usage: python_doc_test.py WQDTOOL PROJECT_FOLDER   (with the module wqd on PYTHONPATH)
"""

import contextlib
import io
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile


def main():
    wqdtool, project = (os.path.abspath(argument) for argument in sys.argv[1:3])
    page = open(os.path.join(project, "docs", "python.md"), encoding="utf-8").read()
    parts = re.findall(r"```(python|json)\n(.*?)```|^    (wqdtool [^\n]*)$", page, re.S | re.M)
    assert sum(1 for kind, _, _ in parts if kind == "python") == 8, parts
    assert sum(1 for _, _, command in parts if command) == 2, parts

    with tempfile.TemporaryDirectory() as folder:
        environment = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, "config"))
        shutil.copy(os.path.join(project, "docs", "example.wqd"), folder)
        os.chdir(folder)
        namespace = {}
        plan = None
        output = io.StringIO()
        for kind, text, command in parts:
            if kind == "json":
                plan = text
            elif kind == "python":
                with contextlib.redirect_stdout(output):
                    exec(compile(text, "python.md", "exec"), namespace)
            else:
                arguments = shlex.split(command)
                if arguments[1] == "series":
                    with open(arguments[2], "w", encoding="utf-8") as file:
                        file.write(plan)
                subprocess.run([wqdtool] + arguments[1:], check=True, env=environment)
        print(output.getvalue(), end="")

        fit, doc = namespace["fit"], namespace["doc"]
        printed = json.loads(subprocess.run(
            [wqdtool, "fit", "example.wqd", "--components", "2", "--json"], check=True,
            capture_output=True, text=True, env=environment).stdout)
        assert fit.report == printed
        assert "no fit: Too few points" in output.getvalue()
        assert (namespace["time"] == doc.time_us).all()
        assert namespace["amplitudes"] == [200, 500, 800], namespace["amplitudes"]
        assert len(namespace["alone"]) == 3 and namespace["together"].shared == ["tau1"]
    print("python.md: the session runs, and the fit, the NeXus file and the series agree")


if __name__ == "__main__":
    main()
