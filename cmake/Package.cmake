# `cpack` in a build tree makes the Debian package of what `cmake --install`
# puts in place. Its Depends come from the libraries the programs link
# (dpkg-shlibdeps) and from the Qt plugins they load; its postinst reloads the
# udev rules so that the bridge's rule takes effect.
set(WQD_PACKAGE_CONTACT "WQD developers <wqd@example.org>" CACHE STRING
    "Maintainer of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wqd)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "pulsed-light measurement instrument: measuring, plotting and wqdtool")
# The control file's description: lines of at most 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "WQD drives a pulsed-light measurement instrument over its USB-serial\n\
bridge, averages and calibrates what it measures and draws the curves\n\
over log time. wqdtool measures, exports and plots from the command line;\n\
the Python module wqd reads, lists and fits documents and writes NeXus\n\
files.")
set(CPACK_PACKAGE_CONTACT ${WQD_PACKAGE_CONTACT})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The windows need a platform plugin, which no library the program links names.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The Python module wqd is built for Debian's python3 of this release and
# needs numpy; pandas, xarray and h5py serve its conversions and its files.
if(WQD_PYTHON)
  math(EXPR next_minor "${Python_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3 (>= ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}~), \
python3 (<< ${Python_VERSION_MAJOR}.${next_minor}), python3-numpy")
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-pandas, python3-xarray, python3-h5py")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/contrib/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
