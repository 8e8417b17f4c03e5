#!/usr/bin/env python3
"""Parses an SVG with a real XML parser and prints its outline: one line per
group that has an id or a class, indented by nesting. Fails on a document
that is not well-formed."""
import sys
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"


def outline(element, depth):
    for child in element:
        name = child.get("id") or child.get("class")
        if child.tag == SVG + "g" and name:
            print("  " * depth + name)
            outline(child, depth + 1)
        else:
            outline(child, depth)


root = ET.parse(sys.argv[1]).getroot()
if root.tag != SVG + "svg":
    sys.exit("not an SVG document: " + root.tag)
outline(root, 0)
